// The site book as read, write, learn and diff use it: which book, which
// site and through which port, and the snapshot stored after.
#include <iostream>
#include <stdexcept>

#include "cli/Sites.h"
#include "config/ConfigFile.h"
#include "sites/BookChoice.h"
#include "text/SafeText.h"

namespace zuvo::cli {

namespace {

using sites::Missing;
using sites::SiteBook;

}  // namespace

// An empty field shows as "-"; any other text passes through TerminalText.
std::string Shown(const std::string& text)
{
    return text.empty() ? std::string("-") : TerminalText(text);
}

// Outcomes other than Refused and Failed return without throwing.
void CheckBook(const Status& status)
{
    if (status.outcome == Outcome::Refused)
        throw FileError{status.text};
    if (status.outcome == Outcome::Failed)
        throw std::runtime_error(status.text);
}

std::string SiteBookName(const Args& args)
{
    const auto it = args.values.find("--sites");
    // Without --sites, BookName receives nullopt and makes the choice itself.
    return sites::BookName(it == args.values.end() ? std::nullopt : std::optional<std::string>(it->second));
}

std::unique_ptr<SiteBook> OpenSiteBook(const Args& args, Missing missing)
{
    return CheckedBook(SiteBook::Open(SiteBookName(args), missing));
}

// Checks run in a fixed order, and the site is looked up in its book before any port rule is
// applied. Example: a site reached at A, given --port B without --new-port, is refused with a
// FileError. With --new-port it becomes port B and newPort is set.
std::optional<SiteTarget> SiteToStore(const Args& args)
{
    const auto named = args.values.find("--site");
    const auto given = args.values.find("--port");
    if (named == args.values.end()) {
        if (args.newPort)
            throw UsageError{"--new-port goes with --site and --port"};
        return std::nullopt;
    }
    // Fields in declaration order: book, site, port, newPort, comment.
    SiteTarget target{OpenSiteBook(args, Missing::Refuse), {}, {}, false, {}};
    if (const auto comment = args.values.find("--comment"); comment != args.values.end())
        target.comment = comment->second;
    target.site = CheckedBook(target.book->FindSite(named->second));
    const std::string& known = target.site.port;
    const std::string name = QuotedName(target.site.name);
    if (args.newPort && given == args.values.end())
        throw UsageError{"--new-port needs the --port the site is now reached at"};
    // With --simulate any --port is ignored, and the target keeps an empty port and newPort false.
    if (args.simulate) {
        // A simulated receiver is no site's receiver: never recorded as its port.
        if (!known.empty())
            throw FileError{"site " + name + " is reached at " + TerminalText(known) +
                            "; a simulated receiver is not it"};
        return target;
    }
    if (given == args.values.end()) {
        if (known.empty())
            throw UsageError{"site " + name + " has no port yet: give --port PORT"};
        target.port = known;
        return target;
    }
    // A site that has no port yet simply takes the given one. newPort stays false, yet
    // StoreSnapshot still reports the site as now reached there.
    target.port = given->second;
    if (!known.empty() && !sites::SamePort(known, given->second)) {
        if (!args.newPort)
            throw FileError{"site " + name + " is reached at " + TerminalText(known) + ", not at " +
                            TerminalText(given->second) + ": leave out --port, or give --new-port if the receiver is "
                            "now reached at " + TerminalText(given->second)};
        target.newPort = true;
    }
    return target;
}

int StoreSnapshot(Session& session, SiteTarget& target, sites::SnapshotKind kind, const std::string& held)
{
    // The snapshot holds the session's current configuration tables, converted to file text,
    // rather than a separate read of the receiver.
    const Configuration config = session.Core().CurrentConfiguration();
    sites::NewSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.version = sites::VersionText(config.version);
    snapshot.text = ConfigurationFileText(config);
    snapshot.port = target.port;
    snapshot.newPort = target.newPort;
    snapshot.comment = target.comment;
    const std::string name = QuotedName(target.site.name);
    const Result<sites::Stored> stored = target.book->AddSnapshot(target.site.name, snapshot);
    // When the receiver was changed by this run, the store failure is reported beside what the
    // receiver now holds. The result is kExitNotStored, whatever the outcome.
    if (!stored.Ok() && !held.empty()) {
        std::cerr << "zuvo-cli: " << held << "; the snapshot was not stored in site " << name << ": "
                  << TerminalText(stored.text) << std::endl;
        return kExitNotStored;
    }
    if (!stored.Ok()) {
        std::cerr << "zuvo-cli: the configuration was not stored in site " << name << ": "
                  << TerminalText(stored.text) << std::endl;
        // Otherwise a Refused store gives kExitUsage and any other failure gives kExitLink.
        return stored.outcome == Outcome::Refused ? kExitUsage : kExitLink;
    }
    if (stored.value.fresh)
        std::cerr << "zuvo-cli: stored as snapshot " << stored.value.number << " of site " << name << std::endl;
    else
        std::cerr << "zuvo-cli: the receiver holds what snapshot " << stored.value.number << " of site " << name
                  << " holds: not stored again, the site marked as seen" << std::endl;
    // The port is announced when it replaced the site's port or was the site's first one.
    if (!target.port.empty() && (target.newPort || target.site.port.empty()))
        std::cerr << "zuvo-cli: site " << name << " is now reached at " << TerminalText(target.port) << std::endl;
    return kExitOk;
}

bool IsSiteSide(const std::string& text)
{
    // rfind starting at position 0 can only match at the start, so this is a prefix test for
    // "site:".
    return text.rfind("site:", 0) == 0;
}

std::optional<IniFile> LoadSiteSnapshot(const Args& args, const std::string& side)
{
    // substr(5) drops the five-character "site:" prefix.
    const sites::SnapshotRef ref = sites::ParseSnapshotRef(side.substr(5));
    // SiteBook::Open is used directly rather than OpenSiteBook, so a missing or refused book is
    // reported and gives nullopt instead of throwing.
    auto book = SiteBook::Open(SiteBookName(args), Missing::Refuse);
    if (!book.Ok()) {
        std::cerr << "zuvo-cli: " << TerminalText(book.text) << std::endl;
        return std::nullopt;
    }
    const Result<sites::Snapshot> snapshot = book.value->GetSnapshot(ref.name, ref.number);
    if (!snapshot.Ok()) {
        std::cerr << "zuvo-cli: " << TerminalText(snapshot.text) << std::endl;
        return std::nullopt;
    }
    IniFile file;
    file.Parse(snapshot.value.text);
    // A snapshot whose text parses but holds no configuration is refused as a diff side.
    if (!HoldsConfiguration(file)) {
        std::cerr << "zuvo-cli: " << TerminalText(side) << " holds no configuration" << std::endl;
        return std::nullopt;
    }
    return file;
}

}  // namespace zuvo::cli
