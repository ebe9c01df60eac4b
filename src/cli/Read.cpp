// zuvo-cli read: the receiver's configuration to a file or standard output.
#include "cli/Commands.h"

#include <algorithm>
#include <iostream>

#include "cli/ConfigFiles.h"
#include "cli/ReadOutStart.h"
#include "cli/Sites.h"
#include "text/SafeText.h"

namespace zuvo::cli {
namespace {

// What was read, in one line on standard error: a person at a terminal sees
// where it came from and how much it holds; what a script reads is unchanged.
std::string ReadOutSummary(const Configuration& config, const std::string& from)
{
    const auto devices = std::count_if(config.places.begin(), config.places.end(),
                                       [](const Place& place) { return !place.device.Empty(); });
    const auto outputs = std::count_if(config.outputs.begin(), config.outputs.end(),
                                       [](const Output& output) { return (output.mode & 7u) != 0; });
    std::string line = "zuvo-cli: read from " + TerminalText(from);
    if (config.version)
        line += " (" + VersionText(*config.version) + ")";
    line += ": " + std::to_string(devices) + " devices in " + std::to_string(config.places.size()) +
            " places, " + std::to_string(outputs) + " of " + std::to_string(config.outputs.size()) +
            " outputs in a relay mode\n";
    return line;
}

}  // namespace

int CmdRead(const Args& args)
{
    std::optional<SiteTarget> site = CheckedOutputs(args, "read");
    Session session(args);
    const std::optional<std::string> port = ConnectAndReadOut(session, args, site);
    if (!port)
        return kExitLink;
    std::cerr << ReadOutSummary(session.Core().CurrentConfiguration(),
                                args.simulate ? "the simulated receiver" : *port);
    // With a site the book keeps the configuration; it is printed only when asked for.
    int status = !site || args.values.count("--out") ? WriteConfigurationOut(session, args) : kExitOk;
    if (site)
        status = std::max(status, StoreSnapshot(session, *site, sites::SnapshotKind::Read));
    session.Disconnect();
    return status;
}

}  // namespace zuvo::cli
