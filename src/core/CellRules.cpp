#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Configurator.h"
#include "config/Tables.h"
#include "protocol/TableCodec.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {

constexpr const char* kWarningCaption = "Warning!";
constexpr const char* kLearnFirstText = "Please learn new device before activate it!";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A number as the C scanf conversions read it (leading blanks, a sign, for
// base 16 an optional "0x"); values beyond 32 bits saturate. Advances pos.
bool ScanNumber(const std::string& s, std::size_t& pos, int base, std::int64_t& value)
{
    std::size_t i = pos;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (base == 16 && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        HexDigit(s[i + 2]) >= 0)
        i += 2;
    std::int64_t v = 0;
    const std::size_t first = i;
    for (; i < s.size(); ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0 || d >= base)
            break;
        v = std::min<std::int64_t>(v * base + d, std::int64_t{1} << 33);
    }
    if (i == first)
        return false;
    value = negative ? -v : v;
    pos = i;
    return true;
}

// The leading decimal number of a time cell, 0 when there is none.
int LeadingNumber(const std::string& s)
{
    std::size_t pos = 0;
    std::int64_t v = 0;
    if (!ScanNumber(s, pos, 10, v))
        return 0;
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

// Typed IDs are corrected, never refused: unreadable or negative become the
// empty place, too large serial numbers the largest one.
std::string NormaliseDeviceId(const std::string& text)
{
    const std::size_t point = text.find('.');
    const bool withKey = !text.empty() && point != std::string::npos && point > 0;
    std::size_t pos = 0;
    std::int64_t serial = 0;
    if (!ScanNumber(text, pos, 16, serial))
        return kEmptyId;
    // Read as 32 bits: a sign or bit 31 makes the number negative.
    if (serial < 0 || serial > INT32_MAX)
        return kEmptyId;
    const auto value = static_cast<unsigned>(std::min<std::int64_t>(serial, 0xFFFFFF));
    char buffer[48];
    if (withKey && pos < text.size() && text[pos] == '.') {
        ++pos;
        std::int64_t key = 0;
        ScanNumber(text, pos, 10, key);
        std::snprintf(buffer, sizeof buffer, "%06X.%d", value,
                      static_cast<int>(std::clamp<std::int64_t>(key, INT_MIN, INT_MAX)));
    } else {
        std::snprintf(buffer, sizeof buffer, "%06X", value);
    }
    return buffer;
}

std::string Configurator::ReleaseOutputPlaces(int output)
{
    const int column = devcol::Output(output);
    devices_.SetColumnEditable(column, false);
    std::string list;
    const int rows = std::min(devices_.RowCount(), kDeviceRows);
    for (int r = 0; r < rows; ++r) {
        if (devices_.GetCellText(r, column) != "1")
            continue;
        devices_.SetCellText(r, devcol::Active, "0");
        devices_.SetCellText(r, column, "0");
        devices_.SetCellText(r, devcol::None, "1");
        if (!list.empty())
            list += ',';
        list += std::to_string(r + 1);
    }
    return list;
}

CellAnswer Configurator::OnRelayCellChanged(int row, int column)
{
    // Edits while the configuration is being written would be sent half or lost.
    if (sending_)
        return CellAnswer::Refuse;
    changed_ = true;
    if (column <= relaycol::Parameter || column >= relaycol::Count || row < 0 || row >= relayrow::Count)
        return CellAnswer::Apply;
    const int output = column - 1;

    if (row == relayrow::MomentaryTime || row == relayrow::SupervisionTime) {
        const int value = std::clamp(LeadingNumber(relays_.GetCellText(row, column)), 1, 250);
        relays_.SetCellText(row, column,
                            std::to_string(value) + (row == relayrow::MomentaryTime ? " sec" : " min"));
        host_.Refresh(refresh::RelayTable);
        return CellAnswer::Apply;
    }
    if (row != relayrow::RelayMode)
        return CellAnswer::Apply;

    const std::string mode = relays_.GetCellText(row, column);
    const int code = RelayModeCode(mode);
    const bool trbl = output == 4;
    if (code == 7) {
        bool supervised = false;
        for (int r = 0; r < devices_.RowCount() && !supervised; ++r) {
            const std::string id = devices_.GetCellText(r, devcol::Id);
            supervised = id != "0" && id != kEmptyId && devices_.GetCellText(r, devcol::Supervision) == "1";
        }
        if (!supervised) {
            const std::string text =
                trbl ? "Output (Relay) TRBL defined for <" + mode +
                           "> indication,\nbut not devices defined for sending supervision state!"
                     : "Output (Relay) #" + std::to_string(output + 1) + " defined for <" + mode +
                           "> indication,\nbut not devices defined for sending supervision state!";
            host_.Beep(Icon::Warning);
            host_.ShowMessage(text, kWarningCaption, Buttons::Ok, Icon::Warning);
        }
    }
    if (code >= 0 && IsIndicationMode(static_cast<unsigned>(code))) {
        const std::string list = ReleaseOutputPlaces(output);
        host_.Refresh(refresh::DeviceTable);
        if (!list.empty()) {
            const std::string tail = " indication\nand assigned device(s) # " + list + " are deactivated now!";
            const std::string text = trbl ? "Output (Relay) TRBL now defined for <" + mode + ">" + tail
                                          : "Output (Relay) #" + std::to_string(output + 1) +
                                                " now defined for <" + mode + ">" + tail;
            host_.Beep(Icon::Error);
            host_.ShowMessage(text, kWarningCaption, Buttons::Ok, Icon::Error);
        }
    } else {
        devices_.SetColumnEditable(devcol::Output(output), true);
    }
    host_.Refresh(refresh::DeviceTable | refresh::RelayTable);
    return CellAnswer::Apply;
}

CellAnswer Configurator::OnDeviceCellChanged(int row, int column)
{
    if (sending_)
        return CellAnswer::Refuse;
    changed_ = true;
    if (row < 0 || row >= devices_.RowCount())
        return CellAnswer::Apply;

    if (column == devcol::Id) {
        const std::string id = NormaliseDeviceId(devices_.GetCellText(row, column));
        devices_.SetCellText(row, devcol::Id, id);
        devices_.SetCellText(row, devcol::Active, id == kEmptyId ? "0" : "1");
        host_.Refresh(refresh::DeviceTable);
        return CellAnswer::Apply;
    }
    if (column == devcol::Active) {
        const std::string id = devices_.GetCellText(row, devcol::Id);
        if (id == kEmptyId || id == "0" || id.empty()) {
            host_.Beep(Icon::Warning);
            host_.ShowMessage(kLearnFirstText, kWarningCaption, Buttons::Ok, Icon::Warning);
            // The grid's toggle that follows leaves the place inactive.
            devices_.SetCellText(row, devcol::Active, "1");
        }
        return CellAnswer::Apply;
    }
    if (column >= devcol::R1 && column <= devcol::Trbl) {
        const std::string id = devices_.GetCellText(row, devcol::Id);
        for (int r = 0; r < devices_.RowCount(); ++r) {
            if (r == row || devices_.GetCellText(r, devcol::Id) != id || devices_.GetCellText(r, column) != "1")
                continue;
            char place[16];
            std::snprintf(place, sizeof place, "%03d", r + 1);
            const std::string where = std::string("\n\t\t(see place # ") + place + ")!";
            const std::string text =
                column == devcol::Trbl
                    ? "Device " + id + " already assigned to selected output (relay) TRBL" + where
                    : "Device " + id + " already assigned to selected output (relay) #" +
                          std::to_string(column - 3) + where;
            host_.Beep(Icon::Warning);
            host_.ShowMessage(text, kWarningCaption, Buttons::Ok, Icon::Warning);
            devices_.SetCellText(row, devcol::None, "1");
            for (int i = 0; i < 5; ++i)
                devices_.SetCellText(row, devcol::Output(i), "0");
            host_.Refresh(refresh::DeviceTable);
            return CellAnswer::Refuse;
        }
    }
    return CellAnswer::Apply;
}

}  // namespace zuvo
