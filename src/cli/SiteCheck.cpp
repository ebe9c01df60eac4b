// zuvo-cli site check: each site's receiver read at its port, N at a time,
// compared with the site's latest snapshot; a receiver that holds something
// else is stored as a snapshot of kind "check".
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Sites.h"
#include "config/ConfigFile.h"
#include "core/FleetRead.h"
#include "os/SignalOwner.h"
#include "sites/BookChoice.h"
#include "text/SafeText.h"

namespace zuvo::cli {

namespace {

constexpr int kExitChanged = 3;
constexpr int kMaxJobs = 64;

enum class Verdict { Same, Changed, Unreachable };

const char* VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Same:
        return "same";
    case Verdict::Changed:
        return "changed";
    case Verdict::Unreachable:
        break;
    }
    return "unreachable";
}

struct Entry {
    std::string site, port;
    std::optional<Configuration> latest;
    int latestNumber = 0;
    bool checked = false;
    Verdict verdict = Verdict::Unreachable;
    int snapshot = 0;  // compared with, or stored; 0: none
    int differences = 0;
    std::string why;  // unreachable: why; changed: why it was not stored
};

template <class T>
T Take(zuvo::Result<T> result)
{
    if (result.outcome == Outcome::Refused)
        throw FileError{result.text};
    if (!result.Ok())
        throw std::runtime_error(result.text);
    return std::move(result.value);
}

void PrintLine(const Entry& e)
{
    std::cout << TerminalText(e.site) << '\t' << TerminalText(e.port.empty() ? "-" : e.port) << '\t'
              << VerdictName(e.verdict);
    if (e.verdict == Verdict::Same)
        std::cout << "\tas snapshot " << e.snapshot;
    else if (e.verdict == Verdict::Changed)
        std::cout << '\t' << e.differences << " difference" << (e.differences == 1 ? "" : "s") << '\t'
                  << (e.snapshot ? "stored as snapshot " + std::to_string(e.snapshot)
                                 : "not stored: " + ConsoleHost::OneLine(e.why));
    else
        std::cout << '\t' << ConsoleHost::OneLine(e.why);
    std::cout << std::endl;
}

void PrintJson(const std::vector<Entry>& entries)
{
    std::cout << "[";
    bool first = true;
    for (const Entry& e : entries) {
        if (!e.checked)
            continue;
        std::cout << (first ? "\n  " : ",\n  ") << "{\"site\": " << JsonString(e.site)
                  << ", \"port\": " << (e.port.empty() ? "null" : JsonString(e.port))
                  << ", \"result\": " << JsonString(VerdictName(e.verdict))
                  << ", \"snapshot\": " << (e.snapshot ? std::to_string(e.snapshot) : "null")
                  << ", \"differences\": "
                  << (e.verdict == Verdict::Unreachable ? "null" : std::to_string(e.differences))
                  << ", \"reason\": " << (e.why.empty() ? "null" : JsonString(e.why)) << "}";
        first = false;
    }
    std::cout << (first ? "]\n" : "\n]\n");
}

}  // namespace

int CmdSiteCheck(const Args& args)
{
    std::vector<std::string> names(args.positional.begin() + 1, args.positional.end());
    if (args.all == !names.empty())
        throw UsageError{"site check needs the sites' NAMEs or --all, not both"};
    int jobs = 8;
    if (const auto it = args.values.find("--jobs"); it != args.values.end())
        jobs = ParseInt(it->second, "--jobs", 1, kMaxJobs);

    // The book is this thread's: every site's port and latest snapshot are
    // read before any receiver is asked, each result stored as it comes.
    auto book = OpenSiteBook(args, sites::Missing::Refuse);
    if (args.all)
        for (const sites::Site& site : Take(book->ListSites()))
            names.push_back(site.name);
    std::vector<Entry> entries;
    std::vector<std::string> ports;
    std::vector<std::size_t> entryOf;  // the entry of each port read
    for (const std::string& name : names) {
        const sites::Site site = Take(book->FindSite(name));
        Entry entry;
        entry.site = site.name;
        entry.port = site.port;
        if (entry.port.empty()) {
            entry.checked = true;
            entry.why = "no port is recorded for the site (site set NAME --port PORT)";
        } else {
            const zuvo::Result<sites::Snapshot> latest = book->GetSnapshot(site.name, std::nullopt);
            if (latest.Ok()) {
                IniFile file;
                file.Parse(latest.value.text);
                entry.latest = ConfigurationFromFile(file);
                entry.latestNumber = latest.value.info.number;
            } else if (latest.outcome != Outcome::Refused) {
                throw std::runtime_error(latest.text);
            }
            entryOf.push_back(entries.size());
            ports.push_back(entry.port);
        }
        entries.push_back(std::move(entry));
    }
    for (const Entry& e : entries)
        if (e.checked && !args.json)
            PrintLine(e);

    FleetOptions options;
    options.jobs = jobs;
    options.core.programName = "zuvo-cli";
    if (const auto it = args.values.find("--log"); it != args.values.end())
        options.core.logPath = it->second;
    if (const auto it = args.values.find("--module"); it != args.values.end())
        options.core.modulePath = it->second;
    bool storeFailed = false;
    {
        // A first signal lets the read-outs under way end and be stored; a
        // second one ends the run.
        os::SignalScope critical(os::SignalOwner::Mode::Critical);
        ReadFleet(ports, options, [] { return SignalCame(); }, [&](std::size_t index, FleetReadOut readOut) {
            Entry& e = entries[entryOf[index]];
            e.checked = true;
            if (!readOut.status.Ok()) {
                e.why = readOut.status.text;
            } else {
                const std::vector<Difference> differences =
                    CompareConfigurations(e.latest.value_or(Configuration{}), readOut.config, CompareDescriptions::No);
                e.differences = static_cast<int>(differences.size());
                e.verdict = differences.empty() && e.latest ? Verdict::Same : Verdict::Changed;
                e.snapshot = e.latestNumber;
                if (e.verdict == Verdict::Changed) {
                    sites::NewSnapshot snapshot;
                    snapshot.kind = sites::SnapshotKind::Check;
                    snapshot.version = sites::VersionText(readOut.config.version);
                    snapshot.text = ConfigurationFileText(readOut.config);
                    snapshot.port = e.port;
                    const zuvo::Result<sites::Stored> stored = book->AddSnapshot(e.site, snapshot);
                    e.snapshot = stored.Ok() ? stored.value.number : 0;
                    e.why = stored.Ok() ? std::string() : stored.text;
                    storeFailed = storeFailed || !stored.Ok();
                }
            }
            if (!args.json)
                PrintLine(e);
        });
    }
    if (args.json)
        PrintJson(entries);
    std::size_t left = 0;
    bool unreachable = false, changed = false;
    for (const Entry& e : entries) {
        left += !e.checked;
        unreachable = unreachable || (e.checked && e.verdict == Verdict::Unreachable);
        changed = changed || e.verdict == Verdict::Changed;
    }
    if (SignalCame()) {
        std::cerr << "zuvo-cli: ended by signal " << os::SignalOwner::Current()->First()
                  << " after the read-outs under way; " << left << " site" << (left == 1 ? "" : "s")
                  << " not checked" << std::endl;
        throw Interrupted{os::SignalOwner::Current()->First(), true};
    }
    if (unreachable || storeFailed)
        return kExitLink;
    return changed ? kExitChanged : kExitOk;
}

}  // namespace zuvo::cli
