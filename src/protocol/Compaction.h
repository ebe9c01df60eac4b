// The compaction that precedes sending: devices move up over empty places.
#pragma once

#include <string>

#include "config/CellTable.h"

namespace zuvo {

// Empty: no leading hex digit, or only zero digits (a key number does not count).
bool IsEmptyPlaceId(const std::string& id);
void CompactDeviceTable(CellTable& devices);

}  // namespace zuvo
