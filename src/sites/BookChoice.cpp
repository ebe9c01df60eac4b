/*
 * Chooses the book path from an explicit name, then a non-empty ZUVO_SITES, then
 * DefaultBookPath(). Formats a known receiver version as software and hardware pairs, and compares
 * serial ports with any leading "/dev/" ignored.
 */
#include "sites/BookChoice.h"

#include <cstdlib>

#include "sites/SiteBook.h"

namespace zuvo::sites {

std::string BookName(const std::optional<std::string>& named)
{
    if (named)
        return *named;
    // An empty ZUVO_SITES counts as unset and falls through to the default path.
    if (const char* fromEnvironment = std::getenv("ZUVO_SITES"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return DefaultBookPath();
}

std::string VersionText(const std::optional<ReceiverVersion>& version)
{
    if (!version)
        return {};
    const ReceiverVersion& v = *version;
    return std::to_string(v.softwareMajor) + "." + std::to_string(v.softwareMinor) + " / " +
           std::to_string(v.hardwareMajor) + "." + std::to_string(v.hardwareMinor);
}

bool SamePort(const std::string& a, const std::string& b)
{
    const auto bare = [](const std::string& port) {
        return port.rfind("/dev/", 0) == 0 ? port.substr(5) : port;
    };
    return bare(a) == bare(b);
}

}  // namespace zuvo::sites
