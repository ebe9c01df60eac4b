// "Is this file a configuration?", asked the same way wherever a file is
// shown, opened, or about to be written over.
#pragma once

#include <string>

#include "config/IniFile.h"
#include "text/Status.h"

namespace zuvo {

enum class FileKind {
    Missing,           // nothing at the path
    Blank,             // empty, or blank lines only: nothing to lose
    Configuration,     // at least one place or output line
    SectionsOnly,      // a configuration's sections without a place or output line
    NotConfiguration,  // something else: a script, a report, a picture...
};

// "<path> is not a configuration file": the reason zuvo-cli show gives, and
// the desktop program's Open.
std::string NotConfigurationText(const std::string& path);

// Reads the file once (into file, when given) and says what it holds; fails
// with "<path>: <why>" where it cannot be read (a folder, a device, no
// permission, too large). Only a Configuration is shown, opened or sent; a
// file is written over (its other lines kept) unless it is NotConfiguration.
Result<FileKind> CheckConfigurationFile(const std::string& path, IniFile* file = nullptr);
// What a file already read holds (no Missing or Unreadable).
FileKind KindOf(const IniFile& file);

// The same file, by its path: both named alike once links and "." are resolved.
bool SamePath(const std::string& a, const std::string& b);

}  // namespace zuvo
