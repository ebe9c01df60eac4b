// The site book's list and history over 1,000 sites with 20 snapshots each,
// in a SQLite file and on a throwaway PostgreSQL cluster, each against the
// same query run directly on the database in the same run.
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "PostgresCluster.h"
#include "ScratchDir.h"
#include "sites/SiteBook.h"

namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kSites = 1000;
constexpr int kSnapshots = 20;
constexpr int kRounds = 30;
const char* const kProbe = "Site 0500";

// The statements the book runs, word for word.
const char* const kListSql =
    "SELECT s.name, s.address, s.note, s.created, "
    "(SELECT COUNT(*) FROM zuvo_snapshots n WHERE n.site_id = s.id), "
    "(SELECT n.taken FROM zuvo_snapshots n WHERE n.site_id = s.id ORDER BY n.number DESC LIMIT 1) "
    "FROM zuvo_sites s ORDER BY s.name";
const char* const kHistorySql =
    "SELECT n.number, n.taken, n.user_name, n.kind, n.version FROM zuvo_snapshots n "
    "JOIN zuvo_sites s ON s.id = n.site_id WHERE s.name = ? ORDER BY n.number";

// A receiver's file as a technician's visit leaves it: every place in use.
std::string ConfigText()
{
    std::string text = "[Devices]\r\n";
    char line[64];
    for (int place = 1; place <= 180; ++place) {
        std::snprintf(line, sizeof line, "%03d=%06X,1,0,1,0,0,0,0,1\r\n", place, 0x100000 + place * 7919);
        text += line;
    }
    return text + "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";
}

double MedianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

Rows SqliteRows(sqlite3* db, const std::string& sql, const std::string* name)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (name)
        sqlite3_bind_text(statement, 1, name->data(), static_cast<int>(name->size()), SQLITE_STATIC);
    Rows rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

Rows PostgresRows(PGconn* connection, std::string sql, const std::string* name)
{
    if (const auto at = sql.find('?'); at != std::string::npos)
        sql.replace(at, 1, "$1");
    const char* values[] = {name ? name->c_str() : nullptr};
    PGresult* result = PQexecParams(connection, sql.c_str(), name ? 1 : 0, nullptr, values, nullptr, nullptr, 0);
    Rows rows;
    for (int r = 0; r < PQntuples(result); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < PQnfields(result); ++c)
            row.emplace_back(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c)));
        rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
}

bool FillSqlite(const std::string& path, const std::string& text)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* site = nullptr;
    sqlite3_stmt* snapshot = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO zuvo_sites (name, address, note, created) VALUES (?, ?, '', ?)", -1, &site,
                       nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO zuvo_snapshots (site_id, number, taken, user_name, kind, version, config) "
                       "VALUES (?, ?, ?, 'tech', 'read', '1.3 / 2.0', ?)",
                       -1, &snapshot, nullptr);
    char name[32], address[32], taken[32];
    for (int s = 1; s <= kSites; ++s) {
        std::snprintf(name, sizeof name, "Site %04d", s);
        std::snprintf(address, sizeof address, "Street %d", s);
        sqlite3_bind_text(site, 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(site, 2, address, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(site, 3, "2024-01-01T00:00:00Z", -1, SQLITE_STATIC);
        sqlite3_step(site);
        sqlite3_reset(site);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int n = 1; n <= kSnapshots; ++n) {
            std::snprintf(taken, sizeof taken, "2024-%02d-%02dT10:00:00Z", 1 + n % 12, 1 + n);
            sqlite3_bind_int64(snapshot, 1, id);
            sqlite3_bind_int(snapshot, 2, n);
            sqlite3_bind_text(snapshot, 3, taken, -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(snapshot, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_step(snapshot);
            sqlite3_reset(snapshot);
        }
    }
    sqlite3_finalize(site);
    sqlite3_finalize(snapshot);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool FillPostgres(PGconn* connection, const std::string& text)
{
    const std::string sites =
        "INSERT INTO zuvo_sites (name, address, note, created) SELECT 'Site ' || lpad(i::text, 4, '0'), "
        "'Street ' || i, '', '2024-01-01T00:00:00Z' FROM generate_series(1, " + std::to_string(kSites) + ") i";
    const std::string snapshots =
        "INSERT INTO zuvo_snapshots (site_id, number, taken, user_name, kind, version, config) "
        "SELECT s.id, n, '2024-' || lpad((1 + n % 12)::text, 2, '0') || '-' || lpad((1 + n)::text, 2, '0') || "
        "'T10:00:00Z', 'tech', 'read', '1.3 / 2.0', $1::bytea FROM zuvo_sites s, generate_series(1, " +
        std::to_string(kSnapshots) + ") n";
    PGresult* result = PQexec(connection, sites.c_str());
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    const char* values[] = {text.data()};
    const int lengths[] = {static_cast<int>(text.size())};
    const int formats[] = {1};
    result = PQexecParams(connection, snapshots.c_str(), 1, nullptr, values, lengths, formats, 0);
    ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    result = PQexec(connection, "VACUUM ANALYZE");
    PQclear(result);
    return ok;
}

void Report(const char* what, const char* store, double book, double direct)
{
    std::printf("  %-22s %-11s book %8.2f ms   direct %8.2f ms   ratio %.2f\n", what, store, book, direct,
                direct > 0 ? book / direct : 0.0);
}

// The book through the layer against the database's own answer, for one store.
template <class Direct>
void Measure(const char* store, zuvo::sites::SiteBook& book, Direct direct)
{
    const std::string probe = kProbe;
    const double listBook = MedianMs([&] {
        if (book.ListSites().value.size() != kSites)
            std::printf("  the book listed the wrong number of sites\n");
    });
    const double listDirect = MedianMs([&] { (void)direct(kListSql, nullptr); });
    const double historyBook = MedianMs([&] { (void)book.History(probe); });
    const double historyDirect = MedianMs([&] { (void)direct(kHistorySql, &probe); });
    Report("site list", store, listBook, listDirect);
    Report("site history", store, historyBook, historyDirect);
}

extern "C" char** environ;

// zuvo-cli beside this program, its output dropped.
double CliMs(const std::vector<std::string>& args)
{
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zuvo-cli").string();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return MedianMs([&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    });
}

}  // namespace

int main()
{
    using namespace zuvo;
    const std::string text = ConfigText();
    std::printf("Site book: %d sites, %d snapshots each (%zu bytes a file); median of %d rounds.\n"
                "Goal: the book within 2x of the direct query, and site list under 100 ms on SQLite.\n",
                kSites, kSnapshots, text.size(), kRounds);

    test::ScratchDir scratch;
    const std::string path = scratch.File("sites.db");
    {
        auto made = sites::SiteBook::Open(path, sites::Missing::Create);
        if (!made.Ok() || !FillSqlite(path, text)) {
            std::printf("cannot make the SQLite book: %s\n", made.text.c_str());
            return 1;
        }
    }
    auto book = sites::SiteBook::Open(path, sites::Missing::Refuse);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Measure("SQLite", *book.value, [db](const char* sql, const std::string* name) { return SqliteRows(db, sql, name); });
    sqlite3_close(db);
    book.value.reset();

    // The command as a user runs it, against starting the program alone.
    const double cliList = CliMs({"site", "list", "--sites", path});
    const double cliHistory = CliMs({"site", "history", kProbe, "--sites", path});
    const double cliStart = CliMs({"--version"});
    std::printf("  zuvo-cli site list      SQLite      %8.2f ms   (program start alone %.2f ms)\n", cliList, cliStart);
    std::printf("  zuvo-cli site history   SQLite      %8.2f ms\n", cliHistory);

    test::PostgresCluster cluster;
    if (!cluster.Running()) {
        std::printf("PostgreSQL: skipped, it cannot start here: %s\n", cluster.Reason().c_str());
        return 0;
    }
    const std::string url = cluster.NewDatabase("bench");
    auto shared = sites::SiteBook::Open(url, sites::Missing::Create);
    PGconn* connection = PQconnectdb(url.c_str());
    if (!shared.Ok() || PQstatus(connection) != CONNECTION_OK || !FillPostgres(connection, text)) {
        std::printf("cannot fill the PostgreSQL book: %s %s\n", shared.text.c_str(), PQerrorMessage(connection));
        PQfinish(connection);
        return 1;
    }
    Measure("PostgreSQL", *shared.value,
            [connection](const char* sql, const std::string* name) {
                // The book sorts names by their bytes on either store.
                return PostgresRows(connection, sql == kListSql ? std::string(sql) + " COLLATE \"C\"" : sql, name);
            });
    PQfinish(connection);
    return 0;
}
