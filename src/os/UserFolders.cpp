/*
 * Finds the user's folders from the environment, using a variable only when it holds an absolute
 * path. HomeFolder falls back to the password entry of the effective user, and UnderHome appends
 * the usual suffix to that home.
 */
#include "os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zuvo::os {

namespace {

// A relative or empty value counts as unset.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::string(value) : std::string();
}

std::string UnderHome(const char* variable, const char* fallback)
{
    if (std::string set = AbsoluteVariable(variable); !set.empty())
        return set;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + fallback;
}

}  // namespace

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // The entry must fit the 4096-byte buffer; if the lookup fails or finds nothing, the result is
    // empty.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string StateHome()
{
    return UnderHome("XDG_STATE_HOME", "/.local/state");
}

std::string DataHome()
{
    return UnderHome("XDG_DATA_HOME", "/.local/share");
}

std::string RuntimeDir()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = runtime ? runtime : "";
    // A lone "/" is kept, while "/run/user/1000//" becomes "/run/user/1000".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

}  // namespace zuvo::os
