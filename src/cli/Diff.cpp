// zuvo-cli diff: two configurations, each a file or the receiver, compared
// as the receiver would hold them. Exit status as diff(1): 0 the same,
// 1 different, 2 trouble (a file or the receiver could not be read). Two
// files that hold the same configuration but differ in what a receiver
// cannot store (a relay mode no receiver knows, a time out of range,
// comments, other sections) are the same; standard error says how they
// differ.
#include "cli/Commands.h"

#include <iostream>
#include <optional>

#include "cli/ConfigFiles.h"
#include "cli/Output.h"
#include "cli/Sites.h"

namespace zuvo::cli {

namespace {

constexpr const char* kReceiver = "receiver";
constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

}  // namespace

int CmdDiff(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"diff needs two configurations, each a FILE, site:NAME[@N] or \"receiver\""};
    if (args.positional[0] == kReceiver && args.positional[1] == kReceiver)
        throw UsageError{"diff compares the receiver with a file, not with itself"};

    // Files first: a file that cannot be read is found before any port is opened.
    std::optional<Configuration> sides[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& name = args.positional[static_cast<std::size_t>(i)];
        if (name == kReceiver)
            continue;
        const std::optional<IniFile> file = IsSiteSide(name) ? LoadSiteSnapshot(args, name) : LoadConfiguration(name);
        if (!file)
            return kExitUsage;
        sides[i] = ConfigurationFromFile(*file);
    }
    for (int i = 0; i < 2; ++i) {
        if (sides[i])
            continue;
        Session session(args);
        const std::string port = session.ResolvePort(args);
        if (!session.ConnectAndRead(port)) {
            std::cerr << "zuvo-cli: the receiver could not be read" << std::endl;
            return kExitTrouble;
        }
        sides[i] = session.Core().CurrentConfiguration();
        sides[i]->descriptions = {};
        session.Disconnect();
    }

    // Descriptions count when both sides are files: a receiver keeps none.
    const bool bothFiles = args.positional[0] != kReceiver && args.positional[1] != kReceiver;
    const std::vector<Difference> differences = CompareConfigurations(
        *sides[0], *sides[1], bothFiles ? CompareDescriptions::Yes : CompareDescriptions::No);
    PrintDifferences(differences, args.json);
    if (differences.empty() && bothFiles) {
        // The same configuration; what else the files hold is told, not counted.
        const std::vector<Difference> fileOnly = FileOnlyDifferences(*sides[0], *sides[1]);
        if (!fileOnly.empty()) {
            std::cerr << "zuvo-cli: the same configuration; the files differ only in what a receiver does not store:"
                      << std::endl;
            PrintDifferences(fileOnly, false, std::cerr);
        }
    }
    return differences.empty() ? kExitOk : kExitDifferent;
}

}  // namespace zuvo::cli
