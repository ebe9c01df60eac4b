// The site book's logic and SQL, written once over the two stores.
#include "sites/Book.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace zuvo::sites::detail {

namespace {

// Writers that meet on the same site wait for each other; these tries are
// for a lost race. A store ends them with the wait's one deadline.
constexpr int kWriteTries = 20;

// A site as its own row holds it (count, latest and last seen included):
// listing never reads the snapshots. id and latest come last.
constexpr const char* kSiteColumns =
    "SELECT s.name, s.address, s.note, s.created, s.snapshots, s.latest_time, s.contact, s.phone, s.port, "
    "s.seen_time, s.seen_user, s.seen_port, s.id, s.latest FROM zuvo_sites s";
// A list line's columns, where kSiteColumns has them: a long list reads no more.
constexpr const char* kLineColumns =
    "SELECT s.name, s.address, NULL, NULL, s.snapshots, s.latest_time, NULL, NULL, s.port, s.seen_time, NULL, "
    "NULL FROM zuvo_sites s";
// A name as typed finds the site its key folds to; one typed exactly as
// stored comes first (two that an older release kept apart stay reachable).
constexpr const char* kByName = " WHERE s.name_key = ? OR s.name = ? ORDER BY CASE WHEN s.name = ? THEN 0 ELSE 1 END LIMIT 1";
// InfoOf reads these eight columns by position. GetSnapshot adds config after them as cell 8.
constexpr const char* kSnapshotColumns =
    "SELECT n.number, n.taken, n.user_name, n.kind, n.version, n.port, n.host, n.comment";

// Wraps a name in double quotes for messages shown to the user.
std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// Gives the current time in UTC to the second, ending in Z, such as the 20-character form that
// fits the 32-byte buffer.
std::string NowUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Tries the effective user's password entry first, then the USER variable if it is set and not
// empty, and last the numeric uid as text. For example, uid 1000 with neither of the others gives
// "1000".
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

// Gives an empty string when gethostname fails. The buffer is zeroed and one byte short is passed,
// so the text stays terminated even if it is cut short.
std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// Turns a null cell into an empty string.
std::string ToText(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

// Into site: the row's cells are taken, not copied, and each gets the
// site's old string, whose room the next row fills.
void TakeSite(Row& row, Site& site)
{
    // The cells are swapped into the site, so the row is left holding the site's old strings. Only
    // cells 0 to 11 are read, and both column lists have them. Locate reads the id and latest in
    // cells 12 and 13 itself.
    const auto text = [&row](std::size_t column, std::string& into) {
        if (row[column])
            into.swap(*row[column]);
        else
            into.clear();
    };
    text(0, site.name);
    text(1, site.address);
    text(2, site.note);
    text(3, site.created);
    // The snapshot count is the one numeric cell a site row carries.
    site.snapshots = IntOf(row[4]);
    text(5, site.lastTime);
    text(6, site.contact);
    text(7, site.phone);
    text(8, site.port);
    text(9, site.seenTime);
    text(10, site.seenUser);
    text(11, site.seenPort);
}

// Takes the row by value, so swapping its cells leaves the caller's row, such as Locate's const
// row, untouched.
Site SiteOf(Row row)
{
    Site site;
    TakeSite(row, site);
    return site;
}

// Maps the columns in kSnapshotColumns order. Null text cells become empty strings.
SnapshotInfo InfoOf(const Row& row)
{
    return {IntOf(row[0]), ToText(row[1]), ToText(row[2]), ToText(row[3]),
            ToText(row[4]), ToText(row[5]), ToText(row[6]), ToText(row[7])};
}

// A search pattern for LIKE: folded as the keys are, its wildcards taken literally.
std::string LikePattern(const std::string& pattern)
{
    std::string like = "%";
    for (char c : SearchKey(pattern)) {
        // '!' is the escape named by ESCAPE '!' in EachSite, so it is escaped as well. For
        // example, "a_b", if SearchKey leaves it as it is, becomes "%a!_b%".
        if (c == '%' || c == '_' || c == '!')
            like += '!';
        like += c;
    }
    return like + "%";
}

// Strips only spaces and tabs, at both ends. A blank or empty input gives an empty string.
std::string Trim(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// A site together with its row id and latest snapshot number. Site does not carry these two, and
// the write paths need them.
struct Located {
    Site site;
    std::int64_t id = 0;
    int latest = 0;
};

// Each write goes through a Try method that opens a write, locks the site's row through Locate,
// runs its statements and commits. The public method repeats the Try while retry_ shows a Busy or
// Conflict fault, up to kWriteTries times.
class Book : public SiteBook {
public:
    explicit Book(std::unique_ptr<Store> store) : store_(std::move(store)) {}

    std::string Where() const override { return store_->Where(); }

    Status AddSite(const Site& site) override
    {
        const Result<std::string> name = NormalName(site.name);
        if (!name.Ok())
            return Status(name);
        // The keys are worked out once, outside the loop, because every attempt inserts the same
        // values.
        const SiteKeys keys = KeysOf(name.value, site.address);
        for (int attempt = 0;; ++attempt) {
            const Answer added = store_->Run(
                "INSERT INTO zuvo_sites (name, address, note, created, contact, phone, port, name_key, sort_key, "
                "address_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {name.value, site.address, site.note, NowUtc(), site.contact, site.phone, Trim(site.port), keys.name,
                 keys.sort, keys.address});
            // A single INSERT needs no explicit transaction. Conflict means a unique key is
            // already held, so it is reported through Taken and never retried. Only Busy is tried
            // again.
            if (added.Ok())
                return {};
            if (added.fault == Fault::Conflict)
                return Taken(name.value);
            if (added.fault != Fault::Busy || attempt + 1 >= kWriteTries)
                return Trouble(*store_, added);
        }
    }

    Status ChangeSite(const std::string& name, const SiteChanges& changes) override
    {
        for (int attempt = 0;; ++attempt) {
            const Status changed = TryChangeSite(name, changes);
            // A Refused outcome, such as no such site or a name already taken, ends the loop at
            // once. Other faults repeat only if the last try's Fail set retry_.
            if (changed.Ok() || changed.outcome == Outcome::Refused || !retry_ || attempt + 1 >= kWriteTries)
                return changed;
        }
    }

    // Lists every site with no pattern, limit or offset. Each site is copied, because EachSite
    // hands out one reused Site.
    Result<std::vector<Site>> ListSites() override
    {
        std::vector<Site> sites;
        Status listed = EachSite({}, [&sites](const Site& site) { sites.push_back(site); });
        return {std::move(listed), std::move(sites)};
    }

    Status EachSite(const ListQuery& query, const std::function<void(const Site&)>& each) override
    {
        std::string sql = query.fields == ListFields::Line ? kLineColumns : kSiteColumns;
        const std::string order = store_->ByteOrder();
        // The store's ByteOrder text follows both sort keys, so listing order comes from the
        // store.
        const std::string byName = " ORDER BY s.sort_key" + order + ", s.name_key" + order;
        std::vector<Param> params;
        std::string where;
        if (!query.pattern.empty()) {
            where = " WHERE (s.sort_key LIKE ? ESCAPE '!' OR s.address_key LIKE ? ESCAPE '!')";
            const std::string like = LikePattern(query.pattern);
            // The same pattern is bound to both LIKE placeholders, one for the name key and one
            // for the address key.
            params = {like, like};
        }
        // A search, or a page deep in the list: the sites are matched and
        // counted off in the order index alone (its LIMIT keeps it there),
        // and only those listed are read.
        const bool inIndex = query.offset > 0 || !where.empty();
        if (inIndex)
            sql += " WHERE s.name_key IN (SELECT s.name_key FROM zuvo_sites s" + where + byName + " LIMIT ? OFFSET ?)";
        else
            sql += where;
        sql += byName;
        if (!inIndex && query.limit > 0)
            sql += " LIMIT ? OFFSET ?";
        // These values come after any pattern values, matching their place in the SQL. For
        // example, pattern "ab" with limit 10 and offset 20 binds {like, like, 10, 20}.
        if (inIndex || query.limit > 0) {
            // OFFSET needs a LIMIT, so an unlimited page inside the subquery binds LLONG_MAX.
            params.emplace_back(query.limit > 0 ? std::int64_t{query.limit} : std::int64_t{LLONG_MAX});
            params.emplace_back(std::int64_t{query.offset});
        }
        // One Site is reused for every row. Its strings' room is refilled by TakeSite, so the
        // reference passed to each holds only for that call.
        Site site;
        const Answer listed = store_->Each(
            sql, params,
            [&each, &site](Row& row) {
                TakeSite(row, site);
                each(site);
            },
            query.limit);
        return listed.Ok() ? Status{} : Trouble(*store_, listed);
    }

    Result<Site> FindSite(const std::string& name) override
    {
        // On failure the site returned is a default one.
        Result<Located> found = Locate(name, false);
        return {Status(found), std::move(found.value.site)};
    }

    Result<std::vector<SnapshotInfo>> History(const std::string& name) override
    {
        const Result<Located> site = Locate(name, false);
        if (!site.Ok())
            return {Status(site), {}};
        // Snapshots are read oldest first and without a lock. The site lookup and this read are
        // separate statements.
        const Answer listed = store_->Run(std::string(kSnapshotColumns) +
                                              " FROM zuvo_snapshots n WHERE n.site_id = ? ORDER BY n.number",
                                          {site.value.id});
        if (!listed.Ok())
            return {Trouble(*store_, listed), {}};
        std::vector<SnapshotInfo> history;
        history.reserve(listed.rows.size());
        for (const auto& row : listed.rows)
            history.push_back(InfoOf(row));
        return {{}, std::move(history)};
    }

    Result<Stored> AddSnapshot(const std::string& name, const NewSnapshot& snapshot) override
    {
        for (int attempt = 0;; ++attempt) {
            const Result<Stored> added = TryAddSnapshot(name, snapshot);
            if (added.Ok() || added.outcome == Outcome::Refused || !retry_ || attempt + 1 >= kWriteTries)
                return added;
        }
    }

    // With no number given, the latest one is fetched. For example, latest 3 gives snapshot 3,
    // while latest 0, or a number of 0 or less, is refused.
    Result<Snapshot> GetSnapshot(const std::string& name, std::optional<int> number) override
    {
        const Result<Located> site = Locate(name, false);
        if (!site.Ok())
            return {Status(site), {}};
        const int wanted = number.value_or(site.value.latest);
        if (wanted <= 0)
            return {Status::Refused("site " + Quoted(site.value.site.name) + " has no snapshots yet"), {}};
        const Answer found =
            store_->Run(std::string(kSnapshotColumns) +
                            ", n.config FROM zuvo_snapshots n WHERE n.site_id = ? AND n.number = ?",
                        {site.value.id, std::int64_t{wanted}});
        if (!found.Ok())
            return {Trouble(*store_, found), {}};
        if (found.rows.empty())
            return {Status::Refused("site " + Quoted(site.value.site.name) + " has no snapshot " +
                                    std::to_string(wanted)),
                    {}};
        const auto& row = found.rows.front();
        // Cell 8 is the config column added after kSnapshotColumns.
        return {{}, {InfoOf(row), ToText(row[8])}};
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
    // The site a name finds; with lock, its row is held to the end of the
    // transaction begun before.
    Result<Located> Locate(const std::string& name, bool lock)
    {
        // kByName binds the folded key and the typed name twice: once to match exactly and once to
        // rank an exact match first. The lock text is added only when lock is set.
        const std::string key = NameKey(name);
        const Answer found = store_->Run(std::string(kSiteColumns) + kByName + (lock ? store_->LockRow() : ""),
                                         {key, name, name});
        // Fail also records whether the fault is worth a retry.
        if (!found.Ok())
            return {Fail(found), {}};
        if (found.rows.empty())
            return {Status::Refused("there is no site " + Quoted(name) + " in " + Where()), {}};
        const Row& row = found.rows.front();
        // The id comes back as text and is parsed with atoll.
        return {{}, {SiteOf(row), std::atoll(ToText(row[12]).c_str()), IntOf(row[13])}};
    }

    // Looks again at the name that collided. If the stored site is spelled differently, for
    // example "OSLO" when "Oslo" was asked for, the message names the stored spelling.
    Status Taken(const std::string& name)
    {
        const Result<Located> other = Locate(name, false);
        if (other.Ok() && other.value.site.name != name)
            return Status::Refused("the site " + Quoted(other.value.site.name) + " is already in " + Where() +
                                   " (names are the same site whatever their case)");
        return Status::Refused("a site named " + Quoted(name) + " is already in " + Where());
    }

    Status TryChangeSite(const std::string& name, const SiteChanges& changes)
    {
        // Cleared first, so only a fault from this try can ask for another.
        retry_ = false;
        std::optional<std::string> newName;
        // The new name is checked before any transaction opens, so a bad name never starts one.
        if (changes.name) {
            const Result<std::string> normal = NormalName(*changes.name);
            if (!normal.Ok())
                return Status(normal);
            newName = normal.value;
        }
        if (Answer begun = store_->BeginWrite(); !begun.Ok())
            return Fail(begun);
        const Result<Located> site = Locate(name, true);
        if (!site.Ok())
            return Abandon(Status(site));
        const Site& now = site.value.site;
        const std::string finalName = newName.value_or(now.name);
        const std::string address = changes.address.value_or(now.address);
        const SiteKeys keys = KeysOf(finalName, address);
        // The keys are rewritten only when the name or address changes. Otherwise the stored keys
        // stay.
        const bool rekeyed = newName || changes.address;
        std::string sql = "UPDATE zuvo_sites SET name = ?, address = ?, note = ?, contact = ?, phone = ?, port = ?";
        std::vector<Param> params{finalName, address, changes.note.value_or(now.note),
                                  changes.contact.value_or(now.contact), changes.phone.value_or(now.phone),
                                  changes.port ? Trim(*changes.port) : now.port};
        if (rekeyed) {
            sql += ", name_key = ?, sort_key = ?, address_key = ?";
            for (const std::string* key : {&keys.name, &keys.sort, &keys.address})
                params.emplace_back(*key);
        }
        sql += " WHERE id = ?";
        params.emplace_back(site.value.id);
        if (Answer done = store_->Run(sql, params); !done.Ok()) {
            // A Conflict on a rename means another site already holds the new key. The transaction
            // is rolled back and the result is Refused, which is not retried. A Conflict without a
            // rename goes through Fail and may be retried.
            if (done.fault == Fault::Conflict && newName) {
                Abandon({});
                retry_ = false;
                return Taken(*newName);
            }
            return Abandon(Fail(done));
        }
        return Commit();
    }

    Result<Stored> TryAddSnapshot(const std::string& name, const NewSnapshot& snapshot)
    {
        retry_ = false;
        if (Answer begun = store_->BeginWrite(); !begun.Ok())
            return {Fail(begun), {}};
        // The site's row is held until the commit, so the next number is ours.
        const Result<Located> site = Locate(name, true);
        if (!site.Ok())
            return {Abandon(Status(site)), {}};
        const std::int64_t id = site.value.id;
        const int latest = site.value.latest;
        const std::string now = NowUtc();
        const std::string user = CurrentUser();
        // Imported snapshots leave the seen fields and the port untouched. Every other kind
        // updates them.
        const bool fromReceiver = snapshot.kind != SnapshotKind::Import;
        // By default the snapshot is fresh and takes the next number.
        Stored stored{latest + 1, true};
        if (latest > 0) {
            const Answer last = store_->Run("SELECT config FROM zuvo_snapshots WHERE site_id = ? AND number = ?",
                                            {id, std::int64_t{latest}});
            if (!last.Ok())
                return {Abandon(Fail(last)), {}};
            // A text equal to the latest snapshot adds no row and reuses its number. For example,
            // latest 4 with the same text gives {4, false}, the count grows by 0 and latest stays
            // 4.
            if (!last.rows.empty() && ToText(last.rows.front()[0]) == snapshot.text)
                stored = {latest, false};
        }
        if (stored.fresh) {
            const Answer added = store_->Run(
                "INSERT INTO zuvo_snapshots (site_id, number, taken, user_name, kind, version, config, port, host, "
                "comment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, std::int64_t{stored.number}, now, user, std::string(KindName(snapshot.kind)), snapshot.version,
                 Blob{snapshot.text}, snapshot.port, HostName(), snapshot.comment});
            if (!added.Ok())
                return {Abandon(Fail(added)), {}};
        }
        std::string sql = "UPDATE zuvo_sites SET snapshots = snapshots + ?, latest = ?";
        std::vector<Param> params{std::int64_t{stored.fresh ? 1 : 0}, std::int64_t{stored.number}};
        if (stored.fresh) {
            // latest_time moves only when a row was actually added.
            sql += ", latest_time = ?";
            params.emplace_back(now);
        }
        if (fromReceiver) {
            sql += ", seen_time = ?, seen_user = ?, seen_port = ?";
            for (const std::string* seen : {&now, &user, &snapshot.port})
                params.emplace_back(*seen);
        }
        // A site reached for the first time keeps the port it was reached at.
        if (fromReceiver && !snapshot.port.empty() && (snapshot.newPort || site.value.site.port.empty())) {
            sql += ", port = ?";
            params.emplace_back(snapshot.port);
        }
        sql += " WHERE id = ?";
        params.emplace_back(id);
        if (Answer done = store_->Run(sql, params); !done.Ok())
            return {Abandon(Fail(done)), {}};
        // A failed commit has already been rolled back by Commit.
        if (Status committed = Commit(); !committed.Ok())
            return {committed, {}};
        return {{}, stored};
    }

    // The snapshots go before the site row, inside one transaction, so a fault in either delete
    // rolls both back.
    Status TryRemoveSite(const std::string& name)
    {
        retry_ = false;
        if (Answer begun = store_->BeginWrite(); !begun.Ok())
            return Fail(begun);
        const Result<Located> site = Locate(name, true);
        if (!site.Ok())
            return Abandon(Status(site));
        const std::int64_t id = site.value.id;
        if (Answer done = store_->Run("DELETE FROM zuvo_snapshots WHERE site_id = ?", {id}); !done.Ok())
            return Abandon(Fail(done));
        if (Answer done = store_->Run("DELETE FROM zuvo_sites WHERE id = ?", {id}); !done.Ok())
            return Abandon(Fail(done));
        return Commit();
    }

    Status Commit()
    {
        // A failed COMMIT is followed by a ROLLBACK, and Fail notes whether to retry.
        const Answer committed = store_->Run("COMMIT");
        if (committed.Ok())
            return {};
        return Abandon(Fail(committed));
    }

    // Ends a transaction that is not to be kept; the status goes on.
    Status Abandon(Status status)
    {
        // The given status is passed on unchanged, whatever ROLLBACK returns.
        store_->Run("ROLLBACK");
        return status;
    }

    // Trouble, noting whether a retry may help.
    Status Fail(const Answer& answer)
    {
        // Sets retry_ to true for Busy or Conflict and false otherwise. The outer loops read it
        // after the Try returns.
        retry_ = answer.fault == Fault::Busy || answer.fault == Fault::Conflict;
        return Trouble(*store_, answer);
    }

    std::unique_ptr<Store> store_;
    // Shared by the Try methods and their retry loops. Each Try resets it on entry.
    bool retry_ = false;
};

}  // namespace

// The store is migrated first, using the given missing setting. If that fails, no book is made and
// the store is freed when its unique_ptr goes out of scope.
Result<std::unique_ptr<SiteBook>> MakeBook(std::unique_ptr<Store> store, Missing missing)
{
    if (Status migrated = Migrate(*store, missing); !migrated.Ok())
        return {std::move(migrated), nullptr};
    return {{}, std::make_unique<Book>(std::move(store))};
}

}  // namespace zuvo::sites::detail
