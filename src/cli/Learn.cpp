// zuvo-cli learn: the next device heard into a place, then sent.
#include "cli/Commands.h"

#include <algorithm>
#include <iostream>

#include "cli/ConfigFiles.h"
#include "cli/ReadOutStart.h"
#include "cli/Sites.h"
#include "config/Tables.h"

namespace zuvo::cli {

int CmdLearn(const Args& args)
{
    const auto placeIt = args.values.find("--place");
    if (placeIt == args.values.end())
        throw UsageError{"learn needs --place N (1 to 180)"};
    // The place is taken as 1 to kDeviceRows, and the core is given the zero-based place - 1.
    const int place = ParseInt(placeIt->second, "--place", 1, kDeviceRows);
    int timeoutSeconds = 60;
    if (auto it = args.values.find("--timeout"); it != args.values.end())
        timeoutSeconds = ParseInt(it->second, "--timeout", 1, 3600);
    // This is worked out before the session is made, so its result is known before any port is
    // opened.
    std::optional<SiteTarget> site = CheckedOutputs(args, "learn");

    Session session(args);
    if (!ConnectAndReadOut(session, args, site))
        return kExitLink;

    Configurator& core = session.Core();
    core.OnPlaceSelected(place - 1);
    // Seconds become milliseconds; the highest value, 3600, gives 3600000, which fits in an int.
    core.SetLearnTimeoutMs(timeoutSeconds * 1000);
    const CommandResult learned = core.OnLearnDevice();
    // The learn may have waited for up to the timeout, so a signal that came meanwhile ends the
    // run here, before anything is sent.
    CheckInterrupted();
    // A negative place means nothing was learned. Otherwise learned.place is 1-based, as the - 1
    // index at 603 shows.
    if (learned.place < 0) {
        std::cerr << "zuvo-cli: no device was learned into place " << place << std::endl;
        session.Disconnect();
        return kExitLink;
    }
    const std::string id =
        DeviceIdText(core.CurrentConfiguration().places[static_cast<std::size_t>(learned.place - 1)].device);
    const CommandResult sent =
        SendWhole(session, "the configuration with device " + id + " learned into place " + std::to_string(place));
    if (sent.outcome != Outcome::Done) {
        std::cerr << "zuvo-cli: the configuration was not sent completely" << std::endl;
        session.Disconnect();
        return kExitLink;
    }
    // The send moved every device up over the empty places before it.
    std::cout << "learned " << id << " at place " << sent.moved.at(static_cast<std::size_t>(learned.place - 1)) + 1
              << std::endl;
    int status = kExitOk;
    if (args.values.count("--out"))
        status = WriteConfigurationOut(session, args);
    if (site) {
        const int stored = StoreSnapshot(session, *site, sites::SnapshotKind::Learn,
                                         "the receiver holds device " + id + " at place " +
                                             std::to_string(sent.moved.at(static_cast<std::size_t>(learned.place - 1)) + 1));
        // A store that reports kExitNotStored decides the status; otherwise the worse of the two
        // statuses is kept.
        status = stored == kExitNotStored ? stored : std::max(status, stored);
    }
    session.Disconnect();
    return status;
}

}  // namespace zuvo::cli
