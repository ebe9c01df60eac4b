#include "protocol/TableCodec.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "config/Configuration.h"
#include "config/EditRules.h"
#include "config/Tables.h"
#include "protocol/Messages.h"

namespace zuvo {
namespace {


bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Low 32 bits of the leading hex number (the low 24 bits are what a device
// entry keeps, and they survive the wrap exactly); pos ends after the digits.
std::uint32_t WrappingHex(std::string_view text, std::size_t& pos)
{
    std::uint32_t value = 0;
    for (; pos < text.size() && HexDigit(text[pos]) >= 0; ++pos)
        value = (value << 4) | static_cast<std::uint32_t>(HexDigit(text[pos]));
    return value;
}

// Low 32 bits of the leading decimal number; 2^32 is a multiple of 8, so its
// low three bits are those of the full number.
std::uint32_t WrappingDecimal(std::string_view text, std::size_t pos)
{
    std::uint32_t value = 0;
    for (; pos < text.size() && IsDecimalDigit(text[pos]); ++pos)
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
    return value;
}

const char* Flag(bool on)
{
    return on ? "1" : "0";
}

}  // namespace

void WriteDeviceEntryToRow(std::uint32_t value, CellTable& devices, int row)
{
    const DeviceEntry entry = DecodeDeviceEntry(value);
    devices.SetCellText(row, devcol::Id, DeviceIdText(entry.serial, entry.keyNumber));
    devices.SetCellText(row, devcol::Active, Flag(entry.active));
    devices.SetCellText(row, devcol::None, Flag(entry.output == 0));
    for (int output = 0; output < kOutputs; ++output)
        devices.SetCellText(row, devcol::Output(output),
                            Flag(entry.output == static_cast<unsigned>(output + 1)));
    devices.SetCellText(row, devcol::Supervision, Flag(entry.supervision));
}

std::uint32_t DeviceEntryFromRow(const CellTable& devices, int row)
{
    const std::string id = devices.GetCellText(row, devcol::Id);
    DeviceEntry entry;
    std::size_t pos = 0;
    entry.serial = WrappingHex(id, pos) & 0x00FFFFFFu;
    // A key number follows only a point behind at least one hex digit: an ID
    // that starts with the point reads as a whole hex number, which is 0.
    if (pos > 0 && pos < id.size() && id[pos] == '.')
        entry.keyNumber = WrappingDecimal(id, pos + 1) & 0x7u;
    for (int output = 0; output < kOutputs; ++output) {
        if (devices.GetCellText(row, devcol::Output(output)) == "1") {
            entry.output = static_cast<unsigned>(output + 1);
            break;
        }
    }
    entry.active = devices.GetCellText(row, devcol::Active) == "1";
    entry.supervision = devices.GetCellText(row, devcol::Supervision) == "1";
    return EncodeDeviceEntry(entry);
}

void WriteOutputEntryToColumn(const std::uint8_t* threeBytes, CellTable& relays, int output)
{
    const OutputEntry entry = DecodeOutputEntry(threeBytes);
    const int column = relaycol::Output(output);
    char text[32];
    relays.SetCellText(relayrow::NormallyOpen, column, Flag(entry.normallyOpen));
    relays.SetCellText(relayrow::RelayMode, column, std::string(kRelayModeNames[entry.modeCode & 0x7u]));
    std::snprintf(text, sizeof text, "%d sec", ClampTime(static_cast<int>(entry.momentaryTime)));
    relays.SetCellText(relayrow::MomentaryTime, column, text);
    std::snprintf(text, sizeof text, "%d min", ClampTime(static_cast<int>(entry.supervisionTime)));
    relays.SetCellText(relayrow::SupervisionTime, column, text);
}

bool OutputEntryFromColumn(const CellTable& relays, int output, std::uint8_t* threeBytes)
{
    const int column = relaycol::Output(output);
    OutputEntry entry;
    entry.normallyOpen = relays.GetCellText(relayrow::NormallyOpen, column) == "1";
    const int code = RelayModeCode(relays.GetCellText(relayrow::RelayMode, column));
    entry.modeCode = code < 0 ? 0u : static_cast<unsigned>(code);
    // A time outside 1..250 can only come from a file; sending its low byte
    // would set a different time (300 would become 44), so the range wins.
    entry.momentaryTime =
        static_cast<unsigned>(ClampTime(LeadingNumber(relays.GetCellText(relayrow::MomentaryTime, column))));
    entry.supervisionTime =
        static_cast<unsigned>(ClampTime(LeadingNumber(relays.GetCellText(relayrow::SupervisionTime, column))));
    EncodeOutputEntry(entry, threeBytes);
    return code >= 0;
}

}  // namespace zuvo
