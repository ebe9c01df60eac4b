#include "config/ConfigurationCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"

namespace zuvo {

namespace {

std::string PathKey(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

}  // namespace

std::string NotConfigurationText(const std::string& path)
{
    return path + " is not a configuration file";
}

Result<FileKind> CheckConfigurationFile(const std::string& path, IniFile* file)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        struct stat link {};
        // A link that leads nowhere is no place to read or write either.
        if (::lstat(path.c_str(), &link) != 0)
            return {{}, FileKind::Missing};
    }
    IniFile own;
    IniFile& ini = file ? *file : own;
    if (Status loaded = ini.Load(path); !loaded.Ok())
        return {Status::Failed(std::move(loaded.text))};
    return {{}, KindOf(ini)};
}

FileKind KindOf(const IniFile& file)
{
    // A database, an archive or a picture may hold a "[Devices]" line among
    // its bytes; no text holds a NUL (UTF-16 ones are decoded by now).
    if (file.Text().find('\0') != std::string::npos)
        return FileKind::NotConfiguration;
    if (HoldsConfiguration(file))
        return FileKind::Configuration;
    if (file.IsBlank())
        return FileKind::Blank;
    for (const char* section : {cfgfile::kDevices, cfgfile::kDescriptions, cfgfile::kRelays})
        if (file.HasSection(section))
            return FileKind::SectionsOnly;
    return FileKind::NotConfiguration;
}

bool SamePath(const std::string& a, const std::string& b)
{
    return PathKey(a) == PathKey(b);
}

}  // namespace zuvo
