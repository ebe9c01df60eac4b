#include <memory>
#include <string>

#include "config/ConfigFile.h"
#include "core/Configurator.h"
#include "config/IniFile.h"
#include "config/Tables.h"

namespace zuvo {

namespace {

constexpr const char* kErrorCaption = "Error!";
constexpr const char* kCancelled = "No file was chosen.";

enum class Replace { Go, KeepTables, Stop };

// Asks about unsent changes while connected (Cancel keeps the tables, Yes
// sends first); otherwise about edits not saved to a file (Cancel stops).
Replace AskBeforeReplacing(Configurator& core)
{
    if (!core.IsChanged() || !core.IsConnected())
        return core.AskToSaveUnsaved() ? Replace::Go : Replace::Stop;
    const Answer answer = core.GetHost().ShowMessage(kChangedQuestion, "Confirmation",
                                                     Buttons::YesNoCancel, Icon::Question);
    if (answer == Answer::Cancel)
        return Replace::KeepTables;
    if (answer == Answer::Yes)
        core.SendConfiguration();
    return Replace::Go;
}

}  // namespace

void Configurator::ResetConfiguration()
{
    const Configuration fresh = NewConfiguration();
    config_.places = fresh.places;
    config_.outputs = fresh.outputs;
    // No file's texts or lines go with a new configuration.
    config_.file = {};
    blank_ = false;
    host_.Refresh(refresh::DeviceTable | refresh::RelayTable | refresh::Controls);
}

void Configurator::OnNewConfig()
{
    if (RefusedWhileSending())
        return;
    if (AskBeforeReplacing(*this) == Replace::Go) {
        ResetConfiguration();
        SetConfigurationName(kNewConfigName);
        SetUnsaved(false);
        OnPlaceSelected(selectedPlace_);
    }
}

CommandResult Configurator::OnOpenConfig()
{
    ResultScope scope(*this);
    if (RefusedWhileSending())
        return scope.Result();
    const std::optional<std::string> path = host_.ChooseOpenFile(configName_);
    if (!path || path->empty()) {
        Note(Outcome::Refused, kCancelled);
        return scope.Result();
    }
    // A file that cannot be read leaves the tables alone: clearing them first
    // would lose the current configuration for nothing.
    IniFile file;
    if (const Status loaded = file.Load(*path); !loaded.Ok()) {
        Tell("The configuration could not be opened.\n" + loaded.text, kErrorCaption, Icon::Error, Outcome::Failed);
        return scope.Result();
    }
    return OpenConfig(*path, file);
}

CommandResult Configurator::OpenConfig(const std::string& path, const IniFile& file)
{
    ResultScope scope(*this);
    if (RefusedWhileSending())
        return scope.Result();
    // Cancelling the question about sending keeps the tables as they are; the
    // file is read over them. Cancelling the one about saving stops.
    const Replace answer = AskBeforeReplacing(*this);
    if (answer == Replace::Stop) {
        Note(Outcome::Refused, "The unsaved configuration was kept.");
        return scope.Result();
    }
    if (answer == Replace::Go || blank_)
        ResetConfiguration();
    // A place the file names takes its description, written for the device the
    // file puts there; the others keep theirs, shown only while their device stays.
    ApplyConfigFile(file, config_);
    // What the file holds beyond the value goes with it, so that a save
    // into a new file gives it back.
    config_.file.lines = std::make_shared<const IniFile>(file);
    host_.Refresh(refresh::DeviceTable | refresh::RelayTable);
    SetConfigurationName(path);
    SetUnsaved(false);
    OnPlaceSelected(selectedPlace_);
    return scope.Result();
}

CommandResult Configurator::OnSaveConfig()
{
    ResultScope scope(*this);
    if (RefusedWhileSending())
        return scope.Result();
    if (configName_.empty() || configName_ == kNewConfigName || configName_ == kReadConfigName) {
        // No file belongs to the tables yet; the title keeps its text until one is chosen.
        configName_.clear();
        return OnSaveConfigAs();
    }
    if (const Status saved = WriteConfigFile(configName_, config_); saved.Ok())
        SetUnsaved(false);
    else
        Tell("The configuration could not be saved.\n" + saved.text, kErrorCaption, Icon::Error, Outcome::Failed);
    return scope.Result();
}

CommandResult Configurator::OnSaveConfigAs()
{
    ResultScope scope(*this);
    if (RefusedWhileSending())
        return scope.Result();
    const std::optional<std::string> path = host_.ChooseSaveFile(configName_);
    if (!path || path->empty()) {
        Note(Outcome::Refused, kCancelled);
        return scope.Result();
    }
    SetConfigurationName(*path);
    return OnSaveConfig();
}

}  // namespace zuvo
