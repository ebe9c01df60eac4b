// Moving device and output entries between the protocol and the table cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/CellTable.h"

namespace zuvo {

// Writes "ID", "Active", "None", "R1".."TRBL" and "Supervision" of a device
// table row from a device entry; "##" is left alone. An output of 6 or 7
// leaves all six output-choice cells "0".
void WriteDeviceEntryToRow(std::uint32_t value, CellTable& devices, int row);
// The device entry that a row stands for: serial (low 24 bits) and key number
// (low 3 bits) from "ID", the first output column holding "1", "Active" and
// "Supervision".
std::uint32_t DeviceEntryFromRow(const CellTable& devices, int row);

// Writes relay table column output + 1 from an output entry; times are shown
// clamped to 1..250.
void WriteOutputEntryToColumn(const std::uint8_t* threeBytes, CellTable& relays, int output);
// The output entry that relay table column output + 1 stands for. Times are
// read as the editing rules read them and clamped to 1..250. Returns false when the "Relay Mode" text is none of the
// eight mode names; mode code 0 is written then.
bool OutputEntryFromColumn(const CellTable& relays, int output, std::uint8_t* threeBytes);

}  // namespace zuvo
