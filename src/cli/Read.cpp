// zuvo-cli read: the receiver's configuration to a file or standard output.
#include "cli/Commands.h"

#include <algorithm>

#include "cli/ConfigFiles.h"
#include "cli/Sites.h"

namespace zuvo::cli {

int CmdRead(const Args& args)
{
    if (!args.positional.empty())
        throw UsageError{"read takes no file argument; use --out FILE"};
    CheckOutPath(args);
    std::optional<SiteTarget> site = SiteToStore(args);
    Session session(args);
    const std::string port = session.ResolvePort(args, site ? site->port : std::string());
    if (!session.ConnectAndRead(port))
        return kExitLink;
    // With a site the book keeps the configuration; it is printed only when asked for.
    int status = !site || args.values.count("--out") ? WriteConfigurationOut(session, args) : kExitOk;
    if (site)
        status = std::max(status, StoreSnapshot(session, *site, sites::SnapshotKind::Read));
    session.Disconnect();
    return status;
}

}  // namespace zuvo::cli
