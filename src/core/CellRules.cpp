#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "config/EditRules.h"
#include "config/Tables.h"
#include "core/Configurator.h"
#include "core/Warnings.h"

namespace zuvo {

namespace {

constexpr const char* kWarningCaption = "Warning!";
constexpr const char* kLearnFirstText = "Please learn new device before activate it!";
constexpr const char* kKeyNumberText = "The key number of a device ID may be 0 to 7 only!";
constexpr int kMaxKeyNumber = 7;

}  // namespace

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
    if (RefusedWhileSending())
        return CellAnswer::Refuse;
    MarkChanged();
    if (column <= relaycol::Parameter || column >= relaycol::Count || row < 0 || row >= relayrow::Count)
        return CellAnswer::Apply;
    const int output = column - 1;

    if (row == relayrow::MomentaryTime || row == relayrow::SupervisionTime) {
        const int value = ClampTime(LeadingNumber(relays_.GetCellText(row, column)));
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
            Tell(text, kWarningCaption, Icon::Warning, Outcome::Warning);
        }
    }
    if (code >= 0 && IsIndicationMode(static_cast<unsigned>(code))) {
        const std::string list = ReleaseOutputPlaces(output);
        host_.Refresh(refresh::DeviceTable);
        if (!list.empty()) {
            host_.Beep(Icon::Error);
            Tell(ReleasedPlacesWarning(output, mode, list, true), kWarningCaption, Icon::Warning, Outcome::Warning);
        }
    } else {
        devices_.SetColumnEditable(devcol::Output(output), true);
    }
    host_.Refresh(refresh::DeviceTable | refresh::RelayTable);
    return CellAnswer::Apply;
}

CellAnswer Configurator::OnDeviceCellChanged(int row, int column)
{
    if (RefusedWhileSending())
        return CellAnswer::Refuse;
    MarkChanged();
    if (row < 0 || row >= devices_.RowCount())
        return CellAnswer::Apply;

    if (column == devcol::Id) {
        const std::string id = NormaliseDeviceId(devices_.GetCellText(row, column));
        // The receiver keeps three bits of key number: a larger one would be
        // shown here and sent as another key.
        if (const std::size_t point = id.find('.'); point != std::string::npos &&
                                                    LeadingNumber(id.substr(point + 1)) > kMaxKeyNumber) {
            host_.Beep(Icon::Warning);
            Tell(kKeyNumberText, kWarningCaption, Icon::Warning, Outcome::Warning);
            return CellAnswer::Refuse;
        }
        devices_.SetCellText(row, devcol::Id, id);
        devices_.SetCellText(row, devcol::Active, id == kEmptyId ? "0" : "1");
        AdoptDescription(row);
        host_.Refresh(refresh::DeviceTable);
        OnPlaceSelected(row);
        return CellAnswer::Apply;
    }
    if (column == devcol::Active) {
        const std::string id = devices_.GetCellText(row, devcol::Id);
        if (id == kEmptyId || id == "0" || id.empty()) {
            host_.Beep(Icon::Warning);
            Tell(kLearnFirstText, kWarningCaption, Icon::Warning, Outcome::Warning);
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
            const std::string where = "\n\t\t(see place # " + PlaceText(r + 1) + ")!";
            const std::string text =
                column == devcol::Trbl
                    ? "Device " + id + " already assigned to selected output (relay) TRBL" + where
                    : "Device " + id + " already assigned to selected output (relay) #" +
                          std::to_string(column - 3) + where;
            host_.Beep(Icon::Warning);
            Tell(text, kWarningCaption, Icon::Warning, Outcome::Warning);
            devices_.SetCellText(row, devcol::None, "1");
            for (int i = 0; i < kOutputs; ++i)
                devices_.SetCellText(row, devcol::Output(i), "0");
            host_.Refresh(refresh::DeviceTable);
            return CellAnswer::Refuse;
        }
    }
    return CellAnswer::Apply;
}

}  // namespace zuvo
