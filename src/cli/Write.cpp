// zuvo-cli write: a configuration file to the receiver.
#include "cli/Commands.h"

#include <iostream>

#include "cli/ConfigFiles.h"

namespace zuvo::cli {

int CmdWrite(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"write needs exactly one configuration FILE"};
    const std::string file = args.positional[0];
    const std::optional<IniFile> configuration = LoadConfiguration(file);
    if (!configuration || !HasOnlyKnownRelayModes(*configuration, file))
        return kExitUsage;
    Session session(args);
    const std::string port = session.ResolvePort(args);
    if (!session.ConnectAndRead(port))
        return kExitLink;
    session.Core().OpenConfig(file, *configuration);
    const CommandResult sent = session.Core().SendConfiguration();
    session.Disconnect();
    if (sent.outcome != Outcome::Done) {
        std::cerr << "zuvo-cli: the configuration was not sent completely" << std::endl;
        return kExitLink;
    }
    std::cerr << "zuvo-cli: configuration " << file << " sent" << std::endl;
    return kExitOk;
}

}  // namespace zuvo::cli
