#include "sites/SiteBook.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "sites/Store.h"

namespace zuvo::sites {

using detail::Answer;
using detail::Blob;
using detail::Fault;
using detail::Param;
using detail::Rows;
using detail::Store;

namespace {

// Writers that meet on the same site wait for each other; these tries are
// for a lost race. A store ends them with the wait's one deadline.
constexpr int kWriteTries = 20;

// A site with its count and latest time, read from the index on (site,
// number) and one row per site: never a scan past the stored files.
constexpr const char* kSiteColumns =
    "SELECT s.name, s.address, s.note, s.created, "
    "(SELECT COUNT(*) FROM zuvo_snapshots n WHERE n.site_id = s.id), "
    "(SELECT n.taken FROM zuvo_snapshots n WHERE n.site_id = s.id ORDER BY n.number DESC LIMIT 1)";

Status Failed(std::string text)
{
    return {Outcome::Failed, std::move(text)};
}

Status Refused(std::string text)
{
    return {Outcome::Refused, std::move(text)};
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

std::string NowUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string CurrentUser()
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return std::to_string(geteuid());
}

int ToInt(const std::optional<std::string>& text)
{
    return text ? std::atoi(text->c_str()) : 0;
}

std::string ToText(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

// Each migration takes the schema from the version before it to its own;
// a book made by any release is brought up to this one.
using Migration = std::function<std::vector<std::string>(const Store&)>;

std::vector<Migration> Migrations()
{
    return {
        // 1: sites and their numbered snapshots.
        [](const Store& store) {
            return std::vector<std::string>{
                std::string("CREATE TABLE zuvo_sites (id ") + store.IdColumn() +
                    ", name TEXT NOT NULL UNIQUE, address TEXT NOT NULL, note TEXT NOT NULL, created TEXT NOT NULL)",
                // The file text goes last: listing reads past it.
                std::string("CREATE TABLE zuvo_snapshots (site_id BIGINT NOT NULL REFERENCES zuvo_sites(id), "
                            "number INTEGER NOT NULL, taken TEXT NOT NULL, user_name TEXT NOT NULL, "
                            "kind TEXT NOT NULL, version TEXT NOT NULL, config ") +
                    store.BlobType() + " NOT NULL, UNIQUE (site_id, number))",
            };
        },
    };
}

class Book : public SiteBook {
public:
    explicit Book(std::unique_ptr<Store> store) : store_(std::move(store)) {}

    std::string Where() const override { return store_->Where(); }

    // Brings the schema up to this release; Refused for a book of a newer one.
    Status Migrate(Missing missing)
    {
        Result<int> version = SchemaVersion();
        if (!version.Ok())
            return version.status;
        if (version.value == detail::kSchemaVersion)
            return {};
        if (version.value > detail::kSchemaVersion)
            return Refused(Where() + " is a site book of a newer release (schema " + std::to_string(version.value) +
                           "); this one reads schema " + std::to_string(detail::kSchemaVersion));
        if (version.value == 0 && missing == Missing::Refuse)
            return Refused(Where() + " holds no site book");
        if (Answer begun = store_->BeginSchemaChange(); !begun.Ok())
            return Trouble(begun);
        version = SchemaVersion();  // another program may have been first
        if (!version.Ok())
            return Abandon(version.status);
        const std::vector<Migration> steps = Migrations();
        for (int step = version.value; step < detail::kSchemaVersion; ++step) {
            for (const std::string& sql : steps[static_cast<std::size_t>(step)](*store_))
                if (Answer done = store_->Run(sql); !done.Ok())
                    return Abandon(Trouble(done));
        }
        if (version.value == 0) {
            if (Answer done = store_->Run("CREATE TABLE zuvo_schema (version INTEGER NOT NULL)"); !done.Ok())
                return Abandon(Trouble(done));
            if (Answer done = store_->Run("INSERT INTO zuvo_schema (version) VALUES (0)"); !done.Ok())
                return Abandon(Trouble(done));
        }
        if (Answer done = store_->Run("UPDATE zuvo_schema SET version = ?",
                                      {std::int64_t{detail::kSchemaVersion}});
            !done.Ok())
            return Abandon(Trouble(done));
        return Commit();
    }

    Status AddSite(const Site& site) override
    {
        if (const std::string problem = NameProblem(site.name); !problem.empty())
            return Refused(problem);
        for (int attempt = 0;; ++attempt) {
            const Answer added = store_->Run(
                "INSERT INTO zuvo_sites (name, address, note, created) VALUES (?, ?, ?, ?)",
                {site.name, site.address, site.note, NowUtc()});
            if (added.Ok())
                return {};
            if (added.fault == Fault::Conflict)
                return Refused("a site named " + Quoted(site.name) + " is already in " + Where());
            if (added.fault != Fault::Busy || attempt + 1 >= kWriteTries)
                return Trouble(added);
        }
    }

    Result<std::vector<Site>> ListSites() override
    {
        const Answer listed = store_->Run(
            std::string(kSiteColumns) + " FROM zuvo_sites s ORDER BY s.name" + store_->ByteOrder());
        if (!listed.Ok())
            return {Trouble(listed), {}};
        std::vector<Site> sites;
        sites.reserve(listed.rows.size());
        for (const auto& row : listed.rows)
            sites.push_back({ToText(row[0]), ToText(row[1]), ToText(row[2]), ToText(row[3]), ToInt(row[4]),
                             ToText(row[5])});
        return {{}, std::move(sites)};
    }

    Result<Site> FindSite(const std::string& name) override
    {
        const Answer found = store_->Run(std::string(kSiteColumns) + " FROM zuvo_sites s WHERE s.name = ?", {name});
        if (!found.Ok())
            return {Trouble(found), {}};
        if (found.rows.empty())
            return {NoSite(name), {}};
        const auto& row = found.rows.front();
        return {{}, {ToText(row[0]), ToText(row[1]), ToText(row[2]), ToText(row[3]), ToInt(row[4]), ToText(row[5])}};
    }

    Result<std::vector<SnapshotInfo>> History(const std::string& name) override
    {
        const Answer listed = store_->Run(
            "SELECT n.number, n.taken, n.user_name, n.kind, n.version FROM zuvo_snapshots n "
            "JOIN zuvo_sites s ON s.id = n.site_id WHERE s.name = ? ORDER BY n.number",
            {name});
        if (!listed.Ok())
            return {Trouble(listed), {}};
        if (listed.rows.empty()) {
            // No snapshots yet, or no such site.
            if (Result<Site> site = FindSite(name); !site.Ok())
                return {site.status, {}};
        }
        std::vector<SnapshotInfo> history;
        history.reserve(listed.rows.size());
        for (const auto& row : listed.rows)
            history.push_back({ToInt(row[0]), ToText(row[1]), ToText(row[2]), ToText(row[3]), ToText(row[4])});
        return {{}, std::move(history)};
    }

    Result<int> AddSnapshot(const std::string& name, const NewSnapshot& snapshot) override
    {
        for (int attempt = 0;; ++attempt) {
            const Result<int> added = TryAddSnapshot(name, snapshot);
            if (added.Ok() || added.status.outcome == Outcome::Refused || !retry_ || attempt + 1 >= kWriteTries)
                return added;
        }
    }

    Result<Snapshot> GetSnapshot(const std::string& name, std::optional<int> number) override
    {
        const std::string columns =
            "SELECT n.number, n.taken, n.user_name, n.kind, n.version, n.config FROM zuvo_snapshots n "
            "JOIN zuvo_sites s ON s.id = n.site_id WHERE s.name = ?";
        const Answer found = number
            ? store_->Run(columns + " AND n.number = ?", {name, std::int64_t{*number}})
            : store_->Run(columns + " ORDER BY n.number DESC LIMIT 1", {name});
        if (!found.Ok())
            return {Trouble(found), {}};
        if (found.rows.empty()) {
            if (Result<Site> site = FindSite(name); !site.Ok())
                return {site.status, {}};
            return {Refused(number ? "site " + Quoted(name) + " has no snapshot " + std::to_string(*number)
                                   : "site " + Quoted(name) + " has no snapshots yet"),
                    {}};
        }
        const auto& row = found.rows.front();
        return {{},
                {{ToInt(row[0]), ToText(row[1]), ToText(row[2]), ToText(row[3]), ToText(row[4])}, ToText(row[5])}};
    }

    Status RemoveSite(const std::string& name) override
    {
        for (int attempt = 0;; ++attempt) {
            const Status removed = TryRemoveSite(name);
            if (removed.Ok() || removed.outcome == Outcome::Refused || !retry_ || attempt + 1 >= kWriteTries)
                return removed;
        }
    }

private:
    Result<int> SchemaVersion()
    {
        const Answer table = store_->Run(store_->TableExists(), {std::string("zuvo_schema")});
        if (!table.Ok())
            return {Trouble(table), 0};
        if (table.rows.empty() || ToInt(table.rows.front()[0]) == 0)
            return {{}, 0};
        const Answer version = store_->Run("SELECT MAX(version) FROM zuvo_schema");
        if (!version.Ok())
            return {Trouble(version), 0};
        return {{}, version.rows.empty() ? 0 : ToInt(version.rows.front()[0])};
    }

    Result<int> TryAddSnapshot(const std::string& name, const NewSnapshot& snapshot)
    {
        retry_ = false;
        if (Answer begun = store_->BeginWrite(); !begun.Ok())
            return {Trouble(begun), 0};
        // The site's row is held until the commit, so the next number is ours.
        const Answer site = store_->Run(std::string("SELECT id FROM zuvo_sites WHERE name = ?") + store_->LockRow(),
                                        {name});
        if (!site.Ok())
            return {Abandon(Trouble(site)), 0};
        if (site.rows.empty())
            return {Abandon(NoSite(name)), 0};
        const std::int64_t id = std::atoll(ToText(site.rows.front()[0]).c_str());
        const Answer next = store_->Run(
            "SELECT COALESCE(MAX(number), 0) + 1 FROM zuvo_snapshots WHERE site_id = ?", {id});
        if (!next.Ok() || next.rows.empty())
            return {Abandon(Trouble(next)), 0};
        const int number = ToInt(next.rows.front()[0]);
        const Answer added = store_->Run(
            "INSERT INTO zuvo_snapshots (site_id, number, taken, user_name, kind, version, config) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {id, std::int64_t{number}, NowUtc(), CurrentUser(), std::string(KindName(snapshot.kind)),
             snapshot.version, Blob{snapshot.text}});
        if (!added.Ok())
            return {Abandon(Trouble(added)), 0};
        if (Status committed = Commit(); !committed.Ok())
            return {committed, 0};
        return {{}, number};
    }

    Status TryRemoveSite(const std::string& name)
    {
        retry_ = false;
        if (Answer begun = store_->BeginWrite(); !begun.Ok())
            return Trouble(begun);
        const Answer site = store_->Run(std::string("SELECT id FROM zuvo_sites WHERE name = ?") + store_->LockRow(),
                                        {name});
        if (!site.Ok())
            return Abandon(Trouble(site));
        if (site.rows.empty())
            return Abandon(NoSite(name));
        const std::int64_t id = std::atoll(ToText(site.rows.front()[0]).c_str());
        if (Answer done = store_->Run("DELETE FROM zuvo_snapshots WHERE site_id = ?", {id}); !done.Ok())
            return Abandon(Trouble(done));
        if (Answer done = store_->Run("DELETE FROM zuvo_sites WHERE id = ?", {id}); !done.Ok())
            return Abandon(Trouble(done));
        return Commit();
    }

    Status Commit()
    {
        const Answer committed = store_->Run("COMMIT");
        if (committed.Ok())
            return {};
        return Abandon(Trouble(committed));
    }

    // Ends a transaction that is not to be kept; the status goes on.
    Status Abandon(Status status)
    {
        store_->Run("ROLLBACK");
        return status;
    }

    // A statement's fault as the book reports it; notes whether a retry may help.
    Status Trouble(const Answer& answer)
    {
        retry_ = answer.fault == Fault::Busy || answer.fault == Fault::Conflict;
        switch (answer.fault) {
        case Fault::None:
            return {};
        case Fault::Busy:
            return Failed("the site book " + Where() + " is " + answer.text);
        case Fault::Gone:
            return Failed("the site book " + Where() + " cannot be reached: " + answer.text);
        case Fault::Conflict:
        case Fault::Other:
            break;
        }
        return Failed("the site book " + Where() + ": " + answer.text);
    }

    Status NoSite(const std::string& name) const
    {
        return Refused("there is no site " + Quoted(name) + " in " + Where());
    }

    std::unique_ptr<Store> store_;
    bool retry_ = false;
};

}  // namespace

const char* KindName(SnapshotKind kind)
{
    switch (kind) {
    case SnapshotKind::Read:
        return "read";
    case SnapshotKind::Write:
        return "write";
    case SnapshotKind::Learn:
        return "learn";
    case SnapshotKind::Import:
        return "import";
    }
    return "read";
}

Result<std::unique_ptr<SiteBook>> SiteBook::Open(const std::string& where, Missing missing)
{
    if (where.find_first_not_of(" \t\n") == std::string::npos)
        return {Refused("no site book named"), nullptr};
    // A new file is made whole under another name first, so that no program
    // ever opens a half-made book.
    const auto prepare = [](std::unique_ptr<Store> store) { return Book(std::move(store)).Migrate(Missing::Create); };
    Result<std::unique_ptr<Store>> store =
        IsServerBook(where) ? detail::OpenPostgres(where) : detail::OpenSqlite(where, missing, prepare);
    if (!store.Ok())
        return {store.status, nullptr};
    auto book = std::make_unique<Book>(std::move(store.value));
    if (Status migrated = book->Migrate(missing); !migrated.Ok())
        return {migrated, nullptr};
    return {{}, std::move(book)};
}

std::string DefaultBookPath()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/zuvo/sites.db";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
            home = found->pw_dir;
    }
    return std::string(home ? home : "") + "/.local/share/zuvo/sites.db";
}

std::string NameProblem(const std::string& name)
{
    if (name.empty())
        return "a site needs a name";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return "a site name holds no control characters (line breaks, tabs)";
    // UTF-8, and nothing a database would turn away.
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > name.size())
            return "a site name must be UTF-8 text";
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xc0) != 0x80)
                return "a site name must be UTF-8 text";
        i += length;
    }
    if (ParseSnapshotRef(name).number)
        return "a site name may not end in @ and digits (NAME@N names snapshot N)";
    return {};
}

SnapshotRef ParseSnapshotRef(const std::string& text)
{
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 >= text.size() || text.size() - at - 1 > 9)
        return {text, std::nullopt};
    for (std::size_t i = at + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return {text, std::nullopt};
    return {text.substr(0, at), std::atoi(text.c_str() + at + 1)};
}

}  // namespace zuvo::sites
