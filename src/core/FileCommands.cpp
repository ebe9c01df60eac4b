#include <string>

#include "config/ConfigFile.h"
#include "core/Configurator.h"
#include "config/IniFile.h"
#include "config/Tables.h"

namespace zuvo {

namespace {

constexpr const char* kErrorCaption = "Error!";

// Asks about unsent changes while connected; false when the user cancels.
// Yes sends the configuration first.
bool AskBeforeReplacing(Configurator& core)
{
    if (!core.IsChanged() || !core.IsConnected())
        return true;
    const Answer answer = core.GetHost().ShowMessage(kChangedQuestion, "Confirmation",
                                                     Buttons::YesNoCancel, Icon::Question);
    if (answer == Answer::Cancel)
        return false;
    if (answer == Answer::Yes)
        core.SendConfiguration();
    return true;
}

void ResetTables(Configurator& core)
{
    ResetConfiguration(core.DeviceTable(), core.RelayTable());
    core.SetConfigurationName(kNewConfigName);
    core.GetHost().Refresh(refresh::DeviceTable | refresh::RelayTable);
}

}  // namespace

void Configurator::OnNewConfig()
{
    if (sending_)
        return;
    if (AskBeforeReplacing(*this))
        ResetTables(*this);
}

void Configurator::OnOpenConfig()
{
    if (sending_)
        return;
    const std::optional<std::string> path = host_.ChooseOpenFile(configName_);
    if (!path || path->empty())
        return;
    std::string error;
    // A file that cannot be read leaves the tables alone: clearing them first
    // would lose the current configuration for nothing.
    IniFile file;
    if (!file.Load(*path, &error)) {
        host_.ShowMessage("The configuration could not be opened.\n" + error, kErrorCaption, Buttons::Ok,
                          Icon::Error);
        return;
    }
    OpenConfig(*path, file);
}

void Configurator::OpenConfig(const std::string& path, const IniFile& file)
{
    if (sending_)
        return;
    // Cancelling the question keeps the tables as they are; the file is read over them.
    if (AskBeforeReplacing(*this))
        ResetTables(*this);
    ApplyConfigFile(file, devices_, relays_, descriptions_);
    host_.Refresh(refresh::DeviceTable | refresh::RelayTable);
    SetConfigurationName(path);
}

void Configurator::OnSaveConfig()
{
    if (sending_)
        return;
    if (configName_.empty() || configName_ == kNewConfigName || configName_ == kReadConfigName) {
        // No file belongs to the tables yet; the title keeps its text until one is chosen.
        configName_.clear();
        OnSaveConfigAs();
        return;
    }
    std::string error;
    if (!WriteConfigFile(configName_, devices_, relays_, descriptions_, &error))
        host_.ShowMessage("The configuration could not be saved.\n" + error, kErrorCaption, Buttons::Ok,
                          Icon::Error);
}

void Configurator::OnSaveConfigAs()
{
    if (sending_)
        return;
    const std::optional<std::string> path = host_.ChooseSaveFile(configName_);
    if (!path || path->empty())
        return;
    SetConfigurationName(*path);
    OnSaveConfig();
}

}  // namespace zuvo
