// The site book's schema, as each release left it: a book made by any
// release is brought up to this one, step by step, inside one transaction.
#include <functional>
#include <map>
#include <vector>

#include "sites/Book.h"

namespace zuvo::sites::detail {

namespace {

// The search key of an address is cut here (at a character's start): it
// goes into an index whose entries the server limits.
constexpr std::size_t kAddressKeyBytes = 400;

Status RunAll(Store& store, const std::vector<std::string>& statements)
{
    for (const std::string& sql : statements)
        if (Answer done = store.Run(sql); !done.Ok())
            return Trouble(store, done);
    return {};
}

// 1: sites and their numbered snapshots.
Status Version1(Store& store)
{
    return RunAll(store, {
        std::string("CREATE TABLE zuvo_sites (id ") + store.IdColumn() +
            ", name TEXT NOT NULL UNIQUE, address TEXT NOT NULL, note TEXT NOT NULL, created TEXT NOT NULL)",
        // The file text goes last: listing reads past it.
        std::string("CREATE TABLE zuvo_snapshots (site_id BIGINT NOT NULL REFERENCES zuvo_sites(id), "
                    "number INTEGER NOT NULL, taken TEXT NOT NULL, user_name TEXT NOT NULL, "
                    "kind TEXT NOT NULL, version TEXT NOT NULL, config ") +
            store.BlobType() + " NOT NULL, UNIQUE (site_id, number))",
    });
}

// 2: a site's port and people; where a snapshot came from; names folded for
// uniqueness, order and search; each site's count, latest and last seen
// kept on its own row, so that a list never reads the snapshots.
Status Version2(Store& store)
{
    std::vector<std::string> statements;
    for (const char* column : {"contact", "phone", "port", "latest_time", "seen_time", "seen_user", "seen_port",
                               "name_key", "sort_key", "address_key"})
        statements.push_back(std::string("ALTER TABLE zuvo_sites ADD COLUMN ") + column +
                             " TEXT NOT NULL DEFAULT ''");
    for (const char* column : {"snapshots", "latest"})
        statements.push_back(std::string("ALTER TABLE zuvo_sites ADD COLUMN ") + column +
                             " INTEGER NOT NULL DEFAULT 0");
    for (const char* column : {"port", "host", "comment"})
        statements.push_back(std::string("ALTER TABLE zuvo_snapshots ADD COLUMN ") + column +
                             " TEXT NOT NULL DEFAULT ''");
    statements.push_back(
        "UPDATE zuvo_sites SET "
        "snapshots = (SELECT COUNT(*) FROM zuvo_snapshots n WHERE n.site_id = zuvo_sites.id), "
        "latest = COALESCE((SELECT MAX(n.number) FROM zuvo_snapshots n WHERE n.site_id = zuvo_sites.id), 0)");
    statements.push_back(
        "UPDATE zuvo_sites SET "
        "latest_time = COALESCE((SELECT n.taken FROM zuvo_snapshots n "
        "WHERE n.site_id = zuvo_sites.id AND n.number = zuvo_sites.latest), ''), "
        "seen_user = COALESCE((SELECT n.user_name FROM zuvo_snapshots n "
        "WHERE n.site_id = zuvo_sites.id AND n.number = zuvo_sites.latest), '')");
    statements.push_back("UPDATE zuvo_sites SET seen_time = latest_time");
    if (Status done = RunAll(store, statements); !done.Ok())
        return done;

    // Names stay as they were stored. Two that the folding makes one (" lead"
    // and "Lead") both stay reachable: the later one's key carries its id,
    // and a name typed exactly as stored still finds it.
    const Answer sites = store.Run("SELECT id, name, address FROM zuvo_sites ORDER BY id");
    if (!sites.Ok())
        return Trouble(store, sites);
    std::map<std::string, int> taken;
    for (const Row& row : sites.rows) {
        SiteKeys keys = KeysOf(row[1].value_or(""), row[2].value_or(""));
        if (taken[keys.name]++ > 0)
            keys.name += "\x1f" + row[0].value_or("");
        const Answer keyed = store.Run("UPDATE zuvo_sites SET name_key = ?, sort_key = ?, address_key = ? WHERE id = ?",
                                       {keys.name, keys.sort, keys.address, std::int64_t{IntOf(row[0])}});
        if (!keyed.Ok())
            return Trouble(store, keyed);
    }
    const std::string order = store.ByteOrder();
    return RunAll(store, {
        "CREATE UNIQUE INDEX zuvo_sites_key ON zuvo_sites (name_key)",
        // Answers a page of the list in order and the search, from the index alone on SQLite.
        "CREATE INDEX zuvo_sites_order ON zuvo_sites (sort_key" + order + ", name_key" + order + ", address_key" +
            order + ")",
    });
}

using Migration = std::function<Status(Store&)>;

std::vector<Migration> Migrations()
{
    return {Version1, Version2};
}

Result<int> SchemaVersion(Store& store)
{
    const Answer table = store.Run(store.TableExists(), {std::string("zuvo_schema")});
    if (!table.Ok())
        return {Trouble(store, table), 0};
    if (table.rows.empty() || IntOf(table.rows.front()[0]) == 0)
        return {{}, 0};
    const Answer version = store.Run("SELECT MAX(version) FROM zuvo_schema");
    if (!version.Ok())
        return {Trouble(store, version), 0};
    return {{}, version.rows.empty() ? 0 : IntOf(version.rows.front()[0])};
}

// Ends a transaction that is not to be kept; the status goes on.
Status Abandon(Store& store, Status status)
{
    store.Run("ROLLBACK");
    return status;
}

}  // namespace

SiteKeys KeysOf(const std::string& name, const std::string& address)
{
    std::string addressKey = SearchKey(address);
    if (addressKey.size() > kAddressKeyBytes) {
        std::size_t cut = kAddressKeyBytes;
        while (cut > 0 && (static_cast<unsigned char>(addressKey[cut]) & 0xC0) == 0x80)
            --cut;
        addressKey.resize(cut);
    }
    return {NameKey(name), SearchKey(name), std::move(addressKey)};
}

Status Migrate(Store& store, Missing missing)
{
    Result<int> version = SchemaVersion(store);
    if (!version.Ok())
        return Status(version);
    if (version.value == kSchemaVersion)
        return {};
    if (version.value > kSchemaVersion)
        return Status::Refused(store.Where() + " is a site book of a newer release (schema " +
                               std::to_string(version.value) + "); this one reads schema " +
                               std::to_string(kSchemaVersion));
    if (version.value == 0 && missing == Missing::Refuse)
        return Status::Refused(store.Where() + " holds no site book");
    if (Answer begun = store.BeginSchemaChange(); !begun.Ok())
        return Trouble(store, begun);
    version = SchemaVersion(store);  // another program may have been first
    if (!version.Ok())
        return Abandon(store, Status(version));
    if (version.value >= kSchemaVersion)
        return Abandon(store, {});
    const std::vector<Migration> steps = Migrations();
    for (int step = version.value; step < kSchemaVersion; ++step)
        if (Status done = steps[static_cast<std::size_t>(step)](store); !done.Ok())
            return Abandon(store, std::move(done));
    std::vector<std::string> record;
    if (version.value == 0)
        record = {"CREATE TABLE zuvo_schema (version INTEGER NOT NULL)", "INSERT INTO zuvo_schema (version) VALUES (0)"};
    record.push_back("UPDATE zuvo_schema SET version = " + std::to_string(kSchemaVersion));
    record.push_back("COMMIT");
    if (Status done = RunAll(store, record); !done.Ok())
        return Abandon(store, std::move(done));
    return {};
}

Status Trouble(const Store& store, const Answer& answer)
{
    switch (answer.fault) {
    case Fault::None:
        return {};
    case Fault::Busy:
        return Status::Failed("the site book " + store.Where() + " is " + answer.text);
    case Fault::Gone:
        return Status::Failed("the site book " + store.Where() + " cannot be reached: " + answer.text);
    case Fault::Conflict:
    case Fault::Other:
        break;
    }
    return Status::Failed("the site book " + store.Where() + ": " + answer.text);
}

}  // namespace zuvo::sites::detail
