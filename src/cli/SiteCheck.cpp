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
#include "core/FleetRead.h"
#include "fleet/SiteCheck.h"
#include "os/SignalOwner.h"
#include "sites/BookChoice.h"
#include "text/SafeText.h"

namespace zuvo::cli {

namespace {

// Exit status when at least one receiver holds something other than its site's latest snapshot. It
// is returned only when no site was unreachable and no store failed, because those two cases take
// kExitLink first.
constexpr int kExitChanged = 3;
// Upper bound for --jobs. ParseInt accepts 1 through 64 and refuses any value outside that range.
constexpr int kMaxJobs = 64;

using fleet::SiteCheck;
using fleet::Verdict;
using fleet::VerdictName;
using Entry = SiteCheck;

// A Refused result becomes a FileError, and any other result that is not Ok becomes a
// runtime_error carrying its text. Only an Ok result has its value moved out to the caller.
template <class T>
T Take(zuvo::Result<T> result)
{
    if (result.outcome == Outcome::Refused)
        throw FileError{result.text};
    if (!result.Ok())
        throw std::runtime_error(result.text);
    return std::move(result.value);
}

// Why, with how to mend it where the command line can.
std::string Why(const Entry& e)
{
    // The hint is appended only when the reason is exactly fleet::kNoPort. Every other reason is
    // shown unchanged.
    return e.why == fleet::kNoPort ? e.why + " (site set NAME --port PORT)" : e.why;
}

// Writes one tab-separated line: site, port (or "-"), verdict name, then a tail that depends on
// the verdict. Same adds the matching snapshot number. Changed adds the count, e.g. 1 gives "1
// difference" and 2 gives "2 differences", followed by the stored number, or the reason when the
// snapshot is 0. Any other verdict adds the reason with its hint.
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
        std::cout << '\t' << ConsoleHost::OneLine(Why(e));
    std::cout << std::endl;
}

// Entries never checked are left out. A run with no checked entry prints "[]". A snapshot of 0 and
// an empty reason become null, and so does the difference count of an Unreachable entry.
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
                  << ", \"reason\": " << (e.why.empty() ? "null" : JsonString(Why(e))) << "}";
        first = false;
    }
    std::cout << (first ? "]\n" : "\n]\n");
}

}  // namespace

int CmdSiteCheck(const Args& args)
{
    // Site names are the positional arguments after the first one.
    std::vector<std::string> names(args.positional.begin() + 1, args.positional.end());
    // Exactly one of the two must be given: names together with --all are refused, and so is
    // neither.
    if (args.all == !names.empty())
        throw UsageError{"site check needs the sites' NAMEs or --all, not both"};
    // Without --jobs, up to 8 receivers are read at once.
    int jobs = 8;
    if (const auto it = args.values.find("--jobs"); it != args.values.end())
        jobs = ParseInt(it->second, "--jobs", 1, kMaxJobs);

    // The book is this thread's: every site's port and latest snapshot are
    // read before any receiver is asked, each result stored as it comes.
    auto book = OpenSiteBook(args, sites::Missing::Refuse);
    // Entries that planning has already marked as checked need no read-out and are printed at
    // once. The others are printed as their read-outs arrive.
    std::vector<Entry> entries = Take(fleet::PlanChecks(*book, names, args.all));
    // Only some entries are read, so reads.entryOf maps each read-out index back to its entry's
    // index in entries.
    const fleet::Reads reads = fleet::ReadsOf(entries);
    for (const Entry& e : entries)
        if (e.checked && !args.json)
            PrintLine(e);

    FleetOptions options;
    options.jobs = jobs;
    options.core.programName = "zuvo-cli";
    options.core.schedule = ScheduleFromEnvironment();
    if (const auto it = args.values.find("--log"); it != args.values.end())
        options.core.logPath = it->second;
    if (const auto it = args.values.find("--module"); it != args.values.end())
        options.core.modulePath = it->second;
    // Set by any failed AddSnapshot and never cleared again, so a single failed store turns the
    // exit status into kExitLink.
    bool storeFailed = false;
    {
        // A first signal lets the read-outs under way end and be stored; a
        // second one ends the run.
        os::SignalScope critical(os::SignalOwner::Mode::Critical);
        ReadFleet(reads.ports, options, [] { return SignalCame(); }, [&](std::size_t index, FleetReadOut readOut) {
            Entry& e = entries[reads.entryOf[index]];
            // Judge yields a snapshot only when the read-out is to be stored. Record then writes
            // either the stored number or the reason into the entry, which PrintLine and PrintJson
            // show.
            if (const std::optional<sites::NewSnapshot> snapshot = fleet::Judge(e, readOut)) {
                const zuvo::Result<sites::Stored> stored = book->AddSnapshot(e.site, *snapshot);
                fleet::Record(e, stored);
                storeFailed = storeFailed || !stored.Ok();
            }
            if (!args.json)
                PrintLine(e);
        });
    }
    // The JSON array is written only after every read-out has ended, so it is always whole. It
    // comes out even when a signal ends the run below.
    if (args.json)
        PrintJson(entries);
    // An entry still unchecked here had no read-out. That only happens when a signal stopped the
    // run before its turn.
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
    // Failures outrank changes. For example, one site changed and another unreachable gives
    // kExitLink, not kExitChanged.
    if (unreachable || storeFailed)
        return kExitLink;
    return changed ? kExitChanged : kExitOk;
}

}  // namespace zuvo::cli
