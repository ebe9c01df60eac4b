// Which serial ports a search for the receiver may send a request to unasked.
#pragma once

#include <string>

namespace zuvo {

// A USB serial adapter (ttyUSB*) or a USB modem-class one (ttyACM*), the way
// an installer connects the receiver. A built-in port (ttyS*) may hold a
// modem, a UPS or a printer that a request would disturb: those are asked
// only when the user names them or asks for all.
bool IsAdapterPort(const std::string& name);

}  // namespace zuvo
