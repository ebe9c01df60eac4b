/*
 * Runs a fleet check in separate steps. PlanChecks turns site names into entries and loads each
 * site's latest snapshot. ReadsOf lists the ports still to read, and Judge compares a read-out
 * with the snapshot and yields a new snapshot when they differ. Record notes where that snapshot
 * was stored.
 */
#include "fleet/SiteCheck.h"

#include "config/ConfigFile.h"
#include "config/IniFile.h"
#include "protocol/Compare.h"
#include "protocol/ConfigCodec.h"
#include "sites/BookChoice.h"

namespace zuvo::fleet {

const char* VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Same:
        return "same";
    case Verdict::Changed:
        return "changed";
    case Verdict::Unreachable:
        // Falls through to the shared return, so any value not handled above also yields
        // "unreachable".
        break;
    }
    return "unreachable";
}

Result<std::vector<SiteCheck>> PlanChecks(sites::SiteBook& book, const std::vector<std::string>& names, bool all)
{
    // With all, every listed site is appended after the names given, so a site named explicitly
    // appears twice.
    std::vector<std::string> wanted = names;
    if (all) {
        const Status listed =
            book.EachSite(sites::ListQuery{}, [&wanted](const sites::Site& site) { wanted.push_back(site.name); });
        if (!listed.Ok())
            return {listed, {}};
    }
    std::vector<SiteCheck> entries;
    entries.reserve(wanted.size());
    for (const std::string& name : wanted) {
        Result<sites::Site> site = book.FindSite(name);
        // One unknown name fails the whole plan and returns no entries.
        if (!site.Ok())
            return {Status(site), {}};
        SiteCheck entry;
        entry.site = site.value.name;
        entry.port = site.value.port;
        if (entry.port.empty()) {
            entry.checked = true;
            entry.why = kNoPort;
        } else {
            const Result<sites::Snapshot> latest = book.GetSnapshot(entry.site, std::nullopt);
            if (latest.Ok()) {
                IniFile file;
                file.Parse(latest.value.text);
                entry.latest = ConfigurationFromFile(file);
                entry.latestNumber = latest.value.info.number;
            } else if (latest.outcome != Outcome::Refused) {
                // Refused: the site has no snapshot yet, anything read is a change.
                return {Status(latest), {}};
            }
        }
        entries.push_back(std::move(entry));
    }
    return {{}, std::move(entries)};
}

Reads ReadsOf(const std::vector<SiteCheck>& entries)
{
    Reads reads;
    // Entries already checked, such as those without a port, are skipped. For example, entries [A
    // without a port, B, C] give ports [B, C] and entryOf [1, 2].
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].checked) {
            reads.ports.push_back(entries[i].port);
            reads.entryOf.push_back(i);
        }
    return reads;
}

std::optional<sites::NewSnapshot> Judge(SiteCheck& entry, const FleetReadOut& readOut)
{
    entry.checked = true;
    if (!readOut.status.Ok()) {
        entry.verdict = Verdict::Unreachable;
        entry.why = readOut.status.text;
        return std::nullopt;
    }
    const std::vector<Difference> differences =
        CompareConfigurations(entry.latest.value_or(Configuration{}), readOut.config, CompareDescriptions::No);
    entry.differences = static_cast<int>(differences.size());
    // Without a snapshot the verdict is Changed even when no difference is found, so a first
    // read-out is always stored.
    entry.verdict = differences.empty() && entry.latest ? Verdict::Same : Verdict::Changed;
    // Provisionally the snapshot compared with; Record overwrites it once the new one is stored.
    entry.snapshot = entry.latestNumber;
    if (entry.verdict == Verdict::Same)
        return std::nullopt;
    sites::NewSnapshot snapshot;
    snapshot.kind = sites::SnapshotKind::Check;
    snapshot.version = sites::VersionText(readOut.config.version);
    snapshot.text = ConfigurationFileText(readOut.config);
    snapshot.port = entry.port;
    return snapshot;
}

void Record(SiteCheck& entry, const Result<sites::Stored>& stored)
{
    // When storing fails, snapshot becomes 0 and why carries the store's reason.
    entry.snapshot = stored.Ok() ? stored.value.number : 0;
    entry.why = stored.Ok() ? std::string() : stored.text;
}

}  // namespace zuvo::fleet
