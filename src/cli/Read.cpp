// zuvo-cli read: the receiver's configuration to a file or standard output.
#include "cli/Commands.h"

#include "cli/ConfigFiles.h"

namespace zuvo::cli {

int CmdRead(const Args& args)
{
    if (!args.positional.empty())
        throw UsageError{"read takes no file argument; use --out FILE"};
    CheckOutPath(args);
    Session session(args);
    const std::string port = session.ResolvePort(args);
    if (!session.ConnectAndRead(port))
        return kExitLink;
    const int status = WriteConfigurationOut(session, args);
    session.Disconnect();
    return status;
}

}  // namespace zuvo::cli
