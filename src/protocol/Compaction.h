// The compaction that precedes sending: devices move up over empty places.
#pragma once

#include <string>
#include <vector>

#include "config/CellTable.h"

namespace zuvo {

// Empty: no leading hex digit, or only zero digits (a key number does not count).
bool IsEmptyPlaceId(const std::string& id);
// Returns where each row went: the new row of every kept row, -1 for the
// emptied ones.
std::vector<int> CompactDeviceTable(CellTable& devices);

}  // namespace zuvo
