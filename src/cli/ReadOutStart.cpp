/*
 * Holds the start that read and learn share. CheckedOutputs runs first and checks --out and the
 * site while nothing has been sent. ConnectAndReadOut then resolves the port through the session
 * and reads the receiver.
 */
#include "cli/ReadOutStart.h"

#include "cli/ConfigFiles.h"

namespace zuvo::cli {

std::optional<SiteTarget> CheckedOutputs(const Args& args, const std::string& command)
{
    if (!args.positional.empty())
        throw UsageError{command + " takes no file argument; use --out FILE"};
    CheckOutPath(args);
    return SiteToStore(args);
}

std::optional<std::string> ConnectAndReadOut(Session& session, const Args& args,
                                             const std::optional<SiteTarget>& site)
{
    // A --port given wins over the site's port; with no site an empty string is passed, which
    // leaves ResolvePort nothing to fall back on.
    std::string port = session.ResolvePort(args, site ? site->port : std::string());
    if (!session.ConnectAndRead(port))
        return std::nullopt;
    return port;
}

}  // namespace zuvo::cli
