#include "app/RecoveryFile.h"

#include <cstdio>
#include <filesystem>

#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "core/Configurator.h"
#include "link/CommLog.h"

namespace zuvo::app {

std::string RecoveryFilePath(const std::string& programName)
{
    return (std::filesystem::path(CommLog::DefaultPath(programName)).parent_path() / "recovery.zuvo").string();
}

bool WriteRecoveryFile(Configurator& core, std::string* path, std::string* error)
{
    if (!core.IsUnsaved())
        return false;
    const std::string file = RecoveryFilePath(core.Options().programName);
    // A fresh file: nothing of an older recovery may mix into this one.
    std::remove(file.c_str());
    IniFile ini;
    Status written = WriteConfigFile(file, core.CurrentConfiguration());
    if (written.Ok())
        written = ini.Load(file);
    if (written.Ok()) {
        ini.Set("Recovery", "Configuration", core.ConfigurationName());
        written = ini.Save(file);
    }
    if (!written.Ok()) {
        if (error)
            *error = written.text;
        return false;
    }
    if (path)
        *path = file;
    return true;
}

}  // namespace zuvo::app
