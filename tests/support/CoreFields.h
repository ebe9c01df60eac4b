// A core's configuration read and set by field, for tests that speak of what
// a place or an output holds: reads give the value's texts, sets are read as
// a configuration file's line is and go straight into the value (no editing
// rules, nothing marked changed); changes are the edits a user makes.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "ConfiguratorTestPeer.h"
#include "config/ConfigFile.h"
#include "config/EditRules.h"
#include "config/Tables.h"
#include "core/Configurator.h"

namespace zuvo::test {

// A place's field as the value words it; "" while no configuration is shown.
inline std::string FieldText(const Configurator& core, int place, PlaceField field)
{
    if (place < 0 || place >= kDeviceRows || core.IsBlank())
        return {};
    return PlaceFieldText(core.CurrentConfiguration().places[static_cast<std::size_t>(place)], field);
}

inline std::string FieldText(const Configurator& core, int output, OutputField field)
{
    if (output < 0 || output >= kOutputs)
        return {};
    return OutputFieldText(core.CurrentConfiguration().outputs[static_cast<std::size_t>(output)], field);
}

// An output's flag takes no change while the output is in an indication mode.
inline bool IsFieldEditable(const Configurator& core, int place, PlaceField field)
{
    if (place < 0 || place >= kDeviceRows)
        return false;
    const int output = OutputOfFlag(field);
    return output < 0 || !IsOutputLocked(core.CurrentConfiguration(), output);
}

namespace detail {

template <class Field, std::size_t N>
std::string LineWith(const std::array<Field, N>& fields, Field changed, const std::string& text,
                     const std::function<std::string(Field)>& current)
{
    std::string line;
    for (Field field : fields)
        line += (field == fields[0] ? "" : ",") + (field == changed ? text : current(field));
    return line;
}

inline void ApplyLine(Configurator& core, const IniFile& file)
{
    if (core.IsBlank())
        ConfiguratorTestPeer::Reset(core);
    Configuration& config = ConfiguratorTestPeer::Config(core);
    const auto descriptions = config.descriptions;
    ApplyConfigFile(file, config);
    config.descriptions = descriptions;
    ConfiguratorTestPeer::Refresh(core);
}

}  // namespace detail

inline void SetField(Configurator& core, int place, PlaceField field, const std::string& text)
{
    if (place < 0 || place >= kDeviceRows)
        return;
    // While nothing is shown, the other fields read as empty texts.
    const std::function<std::string(PlaceField)> current = [&](PlaceField f) { return FieldText(core, place, f); };
    IniFile file;
    file.Set(cfgfile::kDevices, PlaceText(place + 1), detail::LineWith(kAllPlaceFields, field, text, current));
    detail::ApplyLine(core, file);
}

inline void SetField(Configurator& core, int output, OutputField field, const std::string& text)
{
    if (output < 0 || output >= kOutputs)
        return;
    const std::function<std::string(OutputField)> current = [&](OutputField f) { return FieldText(core, output, f); };
    IniFile file;
    file.Set(cfgfile::kRelays, OutputName(output), detail::LineWith(kAllOutputFields, field, text, current));
    detail::ApplyLine(core, file);
}

// What a user does to a field: types into the ID, clicks a flag or an
// output's choice.
inline CellAnswer ChangeField(Configurator& core, int place, PlaceField field, const std::string& typed = {})
{
    switch (field) {
    case PlaceField::Id:
        return core.OnEdit(edit::SetDeviceId{place, typed});
    case PlaceField::Active:
        return core.OnEdit(edit::ToggleActive{place});
    case PlaceField::Supervision:
        return core.OnEdit(edit::ToggleSupervised{place});
    case PlaceField::NoOutput:
        return core.OnEdit(edit::PickOutput{place, 0});
    default:
        return core.OnEdit(edit::PickOutput{place, static_cast<unsigned>(OutputOfFlag(field) + 1)});
    }
}

// Types into an output's setting (a mode's name, a time) or clicks its flag.
inline CellAnswer ChangeField(Configurator& core, int output, OutputField field, const std::string& typed = {})
{
    switch (field) {
    case OutputField::NormallyOpen:
        return core.OnEdit(edit::ToggleNormallyOpen{output});
    case OutputField::RelayMode:
        return core.OnEdit(edit::SetMode{output, RelayModeCode(typed)});
    case OutputField::MomentaryTime:
        return core.OnEdit(edit::SetMomentaryTime{output, LeadingNumber(typed)});
    case OutputField::SupervisionTime:
        return core.OnEdit(edit::SetSupervisionTime{output, LeadingNumber(typed)});
    }
    return CellAnswer::Refuse;
}

}  // namespace zuvo::test
