/*
 * Finds and opens run-time modules. ModuleDirs builds an ordered folder list without duplicates,
 * FindModule returns the first regular file among the candidates, and OpenModule calls dlopen only
 * after TrustedModuleFile has passed both the resolved file and its folder. ExecutableDir supplies
 * the base folder for ModuleDirs, read from /proc/self/exe.
 */
#include "os/ModuleFile.h"

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

// The installed layout, set by the build from the install folders; these
// stand in where a build defines none.
#ifndef ZUVO_MODULE_DIR_FROM_BIN
#define ZUVO_MODULE_DIR_FROM_BIN "../lib/zuvo"
#endif
#ifndef ZUVO_MODULE_DIR
#define ZUVO_MODULE_DIR "/usr/local/lib/zuvo"
#endif

namespace zuvo::os {

namespace {

// An empty string stays empty rather than becoming "/".
std::string WithSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// Group-writable is safe only for a group that is the owner's own (named
// after the user, as a user's private group is).
bool GroupIsOwnersOwn(const struct stat& st)
{
    // The group passes only if it is the owner's primary group, has the owner's name, and lists no
    // member other than possibly the owner. A user u with private group u passes; a shared group
    // fails.
    const passwd* user = ::getpwuid(st.st_uid);
    const group* grp = ::getgrgid(st.st_gid);
    return user && grp && user->pw_gid == st.st_gid && std::strcmp(user->pw_name, grp->gr_name) == 0 &&
           (!grp->gr_mem || !grp->gr_mem[0] || (!grp->gr_mem[1] && std::strcmp(grp->gr_mem[0], user->pw_name) == 0));
}

Status CheckOwnerAndRights(const std::string& path, bool folder)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Status::Failed(path + ": " + std::strerror(errno));
    const char* what = folder ? "folder " : "file ";
    // The owner must be root or the effective user.
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return Status::Refused(std::string("the module's ") + what + path + " belongs to another user (uid " +
                               std::to_string(st.st_uid) + "): its code is not loaded");
    // The sticky bit excuses write rights only on a folder.
    const bool sticky = folder && (st.st_mode & S_ISVTX);
    const bool othersWrite = (st.st_mode & S_IWOTH) && !sticky;
    const bool groupWrite = (st.st_mode & S_IWGRP) && !sticky && !GroupIsOwnersOwn(st);
    if (othersWrite || groupWrite)
        return Status::Refused(std::string("the module's ") + what + path +
                               " may be changed by other users: its code is not loaded");
    return Status::Done();
}

}  // namespace

Status TrustedModuleFile(const std::string& path)
{
    // realpath follows symlinks, so the checks apply to the real file and its real folder.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return Status::Failed(path + ": " + std::strerror(errno));
    const std::string file = resolved;
    std::free(resolved);
    const std::size_t slash = file.rfind('/');
    // For a file directly under the root, such as "/m.so", the slash is at index 0 and the folder
    // is "/".
    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    Status checked = CheckOwnerAndRights(file, false);
    // The folder is checked only after the file passes; the first refusal is the one returned.
    return checked.Ok() ? CheckOwnerAndRights(folder, true) : checked;
}

Result<void*> OpenModule(const std::string& path)
{
    Result<void*> opened;
    if (Status trusted = TrustedModuleFile(path); !trusted.Ok()) {
        static_cast<Status&>(opened) = trusted;
        return opened;
    }
    // Clears any earlier error so the dlerror below reports this dlopen only.
    dlerror();
    // A bare name gets "./" so that dlopen does not search the library path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here; RTLD_LOCAL
    // keeps the module's symbols out of the global scope.
    opened.value = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!opened.value) {
        const char* text = dlerror();
        static_cast<Status&>(opened) = Status::Failed(text ? text : "cannot load " + path);
    }
    return opened;
}

std::string ModuleSearch::LookedText() const
{
    std::string text = "Looked for " + file + " in: ";
    for (std::size_t i = 0; i < looked.size(); ++i)
        text += (i ? ", " : "") + looked[i];
    return text;
}

// With the fallback values, exeDir "/opt/x/bin/" gives "/opt/x/bin/", then "/opt/x/lib/zuvo/"
// (lexically normalized from bin/../lib/zuvo), then "/usr/local/lib/zuvo/".
std::vector<std::string> ModuleDirs(const std::string& exeDir)
{
    std::vector<std::string> candidates;
    if (!exeDir.empty()) {
        candidates.push_back(exeDir);
        candidates.push_back((std::filesystem::path(exeDir) / ZUVO_MODULE_DIR_FROM_BIN).string());
    }
    candidates.push_back(ZUVO_MODULE_DIR);
    std::vector<std::string> dirs;
    for (const std::string& candidate : candidates) {
        const std::string dir = WithSlash(std::filesystem::path(candidate).lexically_normal().string());
        // When two candidates normalize to the same folder, only the first one is kept.
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
    }
    return dirs;
}

ModuleSearch FindModule(const std::string& fileName, const std::string& namedPath,
                        const std::vector<std::string>& dirs)
{
    std::vector<std::string> candidates;
    // dlopen looks a name without a slash up in the library path: a bare
    // name means the file here.
    if (!namedPath.empty())
        candidates.push_back(namedPath.find('/') == std::string::npos ? "./" + namedPath : namedPath);
    else
        for (const std::string& dir : dirs)
            candidates.push_back(WithSlash(dir) + fileName);
    ModuleSearch search;
    search.file = fileName;
    for (const std::string& path : candidates) {
        search.looked.push_back(path);
        std::error_code ec;
        // The error_code overload means a missing or unreadable path just counts as not found
        // instead of throwing.
        if (std::filesystem::is_regular_file(path, ec)) {
            search.found = path;
            break;
        }
    }
    return search;
}

std::string ExecutableDir()
{
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink does not add a terminator, and a result that fills the buffer may be truncated,
        // so the buffer doubles and the call is repeated.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(n));
            const auto slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace zuvo::os
