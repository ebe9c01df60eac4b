#include "cli/ConfigFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "config/ConfigFile.h"
#include "config/ConfigurationCheck.h"
#include "config/FileAccess.h"
#include "config/Tables.h"
#include "protocol/Compare.h"
#include "protocol/ConfigCodec.h"
#include "text/SafeText.h"

namespace zuvo::cli {

namespace {

// Saves through the program's own Save As; the core reports a failed write.
bool SaveTo(Session& session, const std::string& path)
{
    session.Host().SetSavePath(path);
    return session.Core().OnSaveConfigAs().outcome == Outcome::Done;
}

// A configuration read from the receiver saved over an existing file keeps
// the file's descriptions of the devices the receiver still holds, wherever
// they stand now (a send closes up empty places).
void KeepDescriptions(Configurator& core, const std::string& path)
{
    IniFile file;
    if (!file.Load(path).Ok() || !HoldsConfiguration(file))
        return;
    const Configuration stored = ConfigurationFromFile(file);
    const Configuration now = core.CurrentConfiguration();
    int dropped = 0;
    for (int from = 0; from < kDeviceRows; ++from) {
        const std::string& text = stored.DescriptionAt(from);
        if (text.empty())
            continue;
        const DeviceId& device = stored.places[static_cast<std::size_t>(from)].device;
        const auto at = std::find_if(now.places.begin(), now.places.end(),
                                     [&device](const Place& place) { return place.device == device; });
        if (at != now.places.end())
            core.SetDescription(static_cast<int>(at - now.places.begin()), text);
        else
            ++dropped;
    }
    if (dropped > 0)
        std::cerr << "zuvo-cli: " << dropped << " description" << (dropped == 1 ? "" : "s") << " of " << TerminalText(path)
                  << " dropped: the receiver holds " << (dropped == 1 ? "that device" : "those devices") << " no more"
                  << std::endl;
}

}  // namespace

std::optional<IniFile> LoadConfiguration(const std::string& path)
{
    IniFile file;
    const Result<FileKind> check = CheckConfigurationFile(path == "-" ? "/dev/stdin" : path, &file);
    if (!check.Ok() || check.value == FileKind::Missing) {
        const std::string error = check.Ok() ? path + ": " + std::strerror(ENOENT) : check.text;
        std::cerr << "zuvo-cli: cannot read " << TerminalText(path == "-" ? "standard input: " + error : error)
                  << std::endl;
        return std::nullopt;
    }
    switch (check.value) {
    case FileKind::Configuration:
        return file;
    case FileKind::Missing:
        break;
    case FileKind::Blank:
    case FileKind::SectionsOnly:
    case FileKind::NotConfiguration:
        // Not one device or output line: whatever the file is, writing it
        // would empty the receiver.
        std::cerr << "zuvo-cli: " << TerminalText(NotConfigurationText(path)) << std::endl;
        return std::nullopt;
    }
    return std::nullopt;
}

bool HasOnlyKnownRelayModes(const IniFile& file, const std::string& path)
{
    const auto unknown = UnknownRelayModes(file);
    for (const auto& [output, mode] : unknown)
        std::cerr << "zuvo-cli: " << TerminalText(path) << ": output " << OutputName(output)
                  << " has the relay mode \"" << TerminalText(mode) << "\", which is none of the eight modes"
                  << std::endl;
    return unknown.empty();
}

void CheckOutPath(const Args& args)
{
    const auto out = args.values.find("--out");
    if (out == args.values.end() || out->second == "-")
        return;
    const std::string& path = out->second;
    const TargetCheck target = ClassifyWriteTarget(path);
    switch (target.target) {
    case WriteTarget::Missing: {
        // A file that could not be made would be found out only after the
        // receiver was changed (a learned device) or read for nothing.
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        const std::string folder = parent.empty() ? "." : parent.string();
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            throw FileError{"cannot save to " + path + ": the folder " + folder + " does not exist"};
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw FileError{"cannot save to " + path + ": " + std::strerror(errno)};
        return;
    }
    case WriteTarget::Regular: {
        if (::access(path.c_str(), W_OK) != 0)
            throw FileError{"cannot save to " + path + ": " + std::strerror(errno)};
        // Something else lives there (a script, a report): it is merged into
        // by nothing and replaced only when the user says so.
        const Result<FileKind> check = CheckConfigurationFile(out->second);
        if (!check.Ok())
            throw FileError{"cannot save to " + check.text};
        if (check.value == FileKind::NotConfiguration && !args.yes)
            throw FileError{NotConfigurationText(out->second) + ": give --yes to replace it with the configuration"};
        return;
    }
    case WriteTarget::Stream:
        throw FileError{"cannot save to " + out->second + ": not a regular file (--out - writes to standard output)"};
    case WriteTarget::Refused:
        throw FileError{"cannot save to " + target.text};
    }
}

int WriteConfigurationOut(Session& session, const Args& args)
{
    if (auto out = args.values.find("--out"); out != args.values.end() && out->second != "-") {
        KeepDescriptions(session.Core(), out->second);
        // Checked before the receiver was touched: --yes was given for a file
        // that holds something else.
        if (args.yes)
            session.Host().SetReplacePath(out->second);
        return SaveTo(session, out->second) ? kExitOk : kExitUsage;
    }
    std::cout << ConfigurationFileText(session);
    std::cout.flush();
    return std::cout ? kExitOk : kExitUsage;
}

std::string ConfigurationFileText(Session& session)
{
    return ConfigurationFileText(session.Core().CurrentConfiguration());
}

}  // namespace zuvo::cli
