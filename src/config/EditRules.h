// How typed cell texts are read: corrected, never refused.
#pragma once

#include <string>

namespace zuvo {

// The leading decimal number of a time cell as scanf reads it, 0 when there
// is none; saturates at the int range.
int LeadingNumber(const std::string& text);

// An ID typed into the device table as the table shows it: "%06X" or
// "%06X.%d"; unreadable or negative input gives "000000", serial numbers
// above FFFFFF give FFFFFF.
std::string NormaliseDeviceId(const std::string& typed);

}  // namespace zuvo
