// Shared libraries of the project loaded at run time (the line module, the
// PostgreSQL support of the site book): where they are looked for, and
// whether a file found may be loaded at all.
#pragma once

#include <string>
#include <vector>

#include "text/Status.h"

namespace zuvo::os {

// Where a module was looked for, in order, and the first place that held it.
struct ModuleSearch {
    std::string file;                 // the file name looked for
    std::string found;                // empty: in none of them
    std::vector<std::string> looked;  // every file looked for, up to the one found

    // "Looked for FILE in: A, B" for the log.
    std::string LookedText() const;
};

// A module file whose code may run here: it and its folder are writable by
// no one but their owner (a folder with the sticky bit excepted), and that
// owner is root or the user running the program. Refused (or Failed when
// the file cannot be looked at) with the reason.
Status TrustedModuleFile(const std::string& path);

// dlopen of a trusted module file (TrustedModuleFile), always by a path with
// a slash so that only this file can be the one loaded; not Ok with the
// reason or dlerror's text.
Result<void*> OpenModule(const std::string& path);

// The directory of the running executable, with a trailing '/'.
std::string ExecutableDir();

// The folders looked in when no path is named, for a program in exeDir:
// exeDir itself (the build tree), then the project's private library folder
// of the installed layout, reached from exeDir so that a tree installed
// under any prefix finds its own, then that folder under the prefix the
// build was configured for. Each with a trailing '/', no duplicates.
std::vector<std::string> ModuleDirs(const std::string& exeDir);

// A named path is the only place looked: a module chosen by hand is never
// replaced by another copy; a bare name means the file in the current
// folder, never one the library path finds. Otherwise fileName in each of dirs.
ModuleSearch FindModule(const std::string& fileName, const std::string& namedPath,
                        const std::vector<std::string>& dirs);

}  // namespace zuvo::os
