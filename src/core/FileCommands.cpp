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
    if (AskToKeepWork()) {
        ResetConfiguration();
        SetConfigurationName(kNewConfigName);
        SetStatusNote({});
        SetUnsaved(false);
        OnPlaceSelected(selectedPlace_);
        host_.RestartHistory();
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
    // Cancel at either question stops: a file read over tables that were not
    // reset would mix two configurations under the file's name.
    if (!AskToKeepWork()) {
        Note(Outcome::Refused, "The unsaved configuration was kept.");
        return scope.Result();
    }
    ResetConfiguration();
    SetStatusNote({});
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
    host_.RestartHistory();
    return scope.Result();
}

CommandResult Configurator::RestoreWork(const std::string& name, const IniFile& file)
{
    ResultScope scope(*this);
    if (OpenConfig(name, file).outcome == Outcome::Done)
        MarkChanged();
    return scope.Result();
}

CommandResult Configurator::OnSaveConfig()
{
    ResultScope scope(*this);
    if (RefusedWhileSending())
        return scope.Result();
    if (!NamesAFile(configName_)) {
        // No file belongs to the tables yet; the title keeps its text until one is chosen.
        configName_.clear();
        return OnSaveConfigAs();
    }
    if (const Status saved = WriteConfigFile(configName_, config_, host_.MayReplace(configName_)); saved.Ok())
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
