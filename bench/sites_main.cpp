// The site book at a service company's size: 100,000 sites with 10
// snapshots each, in a SQLite file and on a throwaway PostgreSQL cluster.
// zuvo-cli is measured as a whole process (start included): a page of the
// list, a search, the whole list (time and peak memory) against the same
// query run directly on the same database in the same run, and the
// database's own shell printing that query's rows.
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PostgresCluster.h"
#include "ScratchDir.h"
#include "sites/SiteBook.h"

// Passed to posix_spawn so that each spawned program gets the spawner's environment.
extern "C" char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// ZUVO_BENCH_SITES sets a smaller book for a quick look; ZUVO_BENCH_ONLY=sqlite
// leaves PostgreSQL out.
const int kSites = std::getenv("ZUVO_BENCH_SITES") ? std::atoi(std::getenv("ZUVO_BENCH_SITES")) : 100000;
// Each site gets this many snapshot rows; the same number is stored as the site's snapshot count
// and its latest.
constexpr int kSnapshots = 10;
// Every figure is the median of this many runs, and each interleaved comparison has this many
// rounds.
constexpr int kRounds = 15;
constexpr int kPage = 50;

// The list as the book runs it for site list's lines, word for word.
std::string ListSql(const char* order)
{
    // The order string is appended after both sort columns, so " COLLATE \"C\"" orders both by
    // bytes on PostgreSQL, and "" keeps SQLite's default. The NULLs hold the row at 12 columns,
    // which both direct-query lambdas in main read.
    return std::string("SELECT s.name, s.address, NULL, NULL, s.snapshots, s.latest_time, NULL, NULL, s.port, "
                       "s.seen_time, NULL, NULL FROM zuvo_sites s ORDER BY s.sort_key") + order + ", s.name_key" +
           order;
}

// A receiver's file as a technician's visit leaves it: every place in use.
std::string ConfigText()
{
    std::string text = "[Devices]\r\n";
    char line[64];
    // 180 lines with serial 0x100000 + place * 7919. Place 1 gives 101EEF, and place 180 gives
    // 25C04C, so %06X always prints six digits.
    for (int place = 1; place <= 180; ++place) {
        std::snprintf(line, sizeof line, "%03d=%06X,1,0,1,0,0,0,0,1\r\n", place, 0x100000 + place * 7919);
        text += line;
    }
    return text + "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";
}

// Names as a company has them: some with accents, so that search folds.
struct Row {
    std::string name, address, nameKey, sortKey, addressKey;
};
Row SiteRow(int i)
{
    static const char* const kinds[] = {"Bakery", "M\xC3\xBCller GmbH", "Wei\xC3\x9F & Sohn", "School", "Depot",
                                        "Caf\xC3\xA9", "Pharmacy", "Garage", "Office", "Warehouse"};
    char name[96], address[64];
    // i % 10 picks the kind, and %06d pads the number: i = 50000 gives "Bakery 050000", the name
    // the history run asks for.
    std::snprintf(name, sizeof name, "%s %06d", kinds[i % 10], i);
    std::snprintf(address, sizeof address, "Street %d, Town %d", i, i % 977);
    // The key columns come from zuvo::sites functions. SearchKey fills both the sort key and the
    // address key.
    Row row{name, address, zuvo::sites::NameKey(name), zuvo::sites::SearchKey(name),
            zuvo::sites::SearchKey(address)};
    return row;
}

struct Run {
    double ms = 0;     // wall time
    // Both times are in milliseconds. peakKb is ru_maxrss, which Linux reports in kilobytes.
    double cpuMs = 0;  // user and system time: what a busy machine does not stretch
    long peakKb = 0;
};

// Programs are started by a small process forked before this one grows: a
// child's peak memory counts what its parent held when it was spawned.
struct Spawner {
    // The spawner's request write end and reply read end; both stay -1 when StartSpawner's pipes
    // fail, and then every ProcessOnce returns a zero Run.
    int request = -1, reply = -1;
};
Spawner gSpawner;

// A pipe gives what was written in pieces of its own choosing.
bool Whole(int fd, void* data, std::size_t size, bool reading)
{
    auto* bytes = static_cast<char*>(data);
    for (std::size_t done = 0; done < size;) {
        // A result of zero (end of file) or below (error) returns false, so a closed peer ends the
        // exchange instead of looping.
        const ssize_t n = reading ? read(fd, bytes + done, size - done) : write(fd, bytes + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One request at a time: a 32-bit length, then that many bytes of arguments, answered by one raw
// Run. Any broken read or write, or a length over 1 MiB, ends the forked copy with _exit, which
// skips the parent's exit handlers.
void ServeSpawns(int requests, int replies)
{
    for (;;) {
        std::uint32_t size = 0;
        if (!Whole(requests, &size, sizeof size, true) || size > (1u << 20))
            _exit(0);
        std::string packed(size, '\0');
        if (!Whole(requests, packed.data(), size, true))
            _exit(0);
        std::vector<char*> pointers;
        // Arguments end in a NUL each (the string's own ends the last).
        for (std::size_t at = 0;;) {
            // For "a\0b" this takes offsets 0 and 2, then find gives npos and the loop stops. An
            // empty request yields one empty argument.
            pointers.push_back(packed.data() + at);
            at = packed.find('\0', at);
            if (at == std::string::npos)
                break;
            ++at;
        }
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The program's output goes to /dev/null: it is produced and so measured, but not shown.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        Run run;
        const auto start = Clock::now();
        pid_t pid = -1;
        // posix_spawn does no PATH search, so the first argument must be a full path, as Cli() and
        // the /usr/bin paths are. When it fails, only ms is set.
        if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) == 0) {
            int status = 0;
            rusage usage{};
            // wait4 returns the child's own usage, so the peak and CPU figures cover that program
            // alone.
            wait4(pid, &status, 0, &usage);
            run.peakKb = usage.ru_maxrss;
            run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        }
        run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        posix_spawn_file_actions_destroy(&actions);
        // Sent as raw bytes; both ends are the same executable, so the struct layout matches.
        if (!Whole(replies, &run, sizeof run, false))
            _exit(0);
    }
}

void StartSpawner()
{
    int requests[2], replies[2];
    // O_CLOEXEC keeps these ends out of every program spawned later, the spawner's included.
    if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0)
        return;
    if (fork() == 0) {
        // The child closes the request write end so that its read sees end of file once the parent
        // exits. Without this, the spawner would wait forever.
        close(requests[1]);
        close(replies[0]);
        ServeSpawns(requests[0], replies[1]);
    }
    // The parent closes the child's ends for the same reason, so a dead spawner shows up as a
    // failed read or write.
    close(requests[0]);
    close(replies[1]);
    gSpawner = {requests[1], replies[0]};
}

// Runs as measured one at a time, summed up: the median times and the
// largest peak memory.
struct Runs {
    // times and cpu stay in the order the runs were added until Median sorts them in place.
    std::vector<double> times, cpu;
    long peak = 0;
    void Add(const Run& run)
    {
        times.push_back(run.ms);
        cpu.push_back(run.cpuMs);
        peak = std::max(peak, run.peakKb);
    }
    // Wall and CPU medians are taken separately, so they may come from different runs, while peak
    // is the largest of all. With no runs, every figure is zero.
    Run Median()
    {
        if (times.empty())
            return {};
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        return {times[times.size() / 2], cpu[cpu.size() / 2], peak};
    }
};

// One run of a program as a user runs it, its output dropped.
Run ProcessOnce(const std::vector<std::string>& argv)
{
    // The arguments are joined with NULs, and the last is dropped because ServeSpawns ends the
    // last argument at the string's end. argv needs at least one entry for pop_back.
    std::string packed;
    for (const std::string& a : argv)
        packed += a + '\0';
    packed.pop_back();
    const auto size = static_cast<std::uint32_t>(packed.size());
    Run run;
    std::uint32_t sent = size;
    // A failure at any step gives a zero Run, which Runs::Add then counts like a real one.
    if (!Whole(gSpawner.request, &sent, sizeof sent, false) ||
        !Whole(gSpawner.request, packed.data(), size, false) || !Whole(gSpawner.reply, &run, sizeof run, true))
        return {};
    return run;
}

Run Process(const std::vector<std::string>& argv)
{
    Runs runs;
    for (int i = 0; i < kRounds; ++i)
        runs.Add(ProcessOnce(argv));
    return runs.Median();
}

double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// One run of run in this process: its wall and CPU time.
Run InProcessOnce(const std::function<void()>& run)
{
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    run();
    // No peak is measured in process, so peakKb is zero.
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), CpuMs() - cpuStart, 0};
}

std::string Cli()
{
    // zuvo-cli is looked for in the directory of this program's own executable.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zuvo-cli").string();
}

bool FillSqlite(const std::string& path, const std::string& text)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // All 1.1 million inserts go in one transaction; only COMMIT and ANALYZE decide the result,
    // and failed steps are not checked.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* site = nullptr;
    sqlite3_stmt* snapshot = nullptr;
    // Nine placeholders in this order: name, address, port, the three keys, snapshots, latest and
    // seen_port. The literals fill the other columns.
    sqlite3_prepare_v2(db,
                       "INSERT INTO zuvo_sites (name, address, note, created, port, name_key, sort_key, address_key, "
                       "snapshots, latest, latest_time, seen_time, seen_user, seen_port) VALUES (?, ?, '', "
                       "'2024-01-01T00:00:00Z', ?, ?, ?, ?, ?, ?, '2024-11-11T10:00:00Z', '2024-11-11T10:00:00Z', "
                       "'tech', ?)",
                       -1, &site, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO zuvo_snapshots (site_id, number, taken, user_name, kind, version, config, port, "
                       "host, comment) VALUES (?, ?, ?, 'tech', 'read', '1.3 / 2.0', ?, ?, 'laptop', '')",
                       -1, &snapshot, nullptr);
    char port[48], taken[32];
    for (int s = 1; s <= kSites; ++s) {
        const Row row = SiteRow(s);
        std::snprintf(port, sizeof port, "tcp://10.%d.%d.%d:4001", s / 65536, (s / 256) % 256, s % 256);
        int column = 0;
        for (const std::string* text : {&row.name, &row.address})
            sqlite3_bind_text(site, ++column, text->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(site, ++column, port, -1, SQLITE_TRANSIENT);
        for (const std::string* text : {&row.nameKey, &row.sortKey, &row.addressKey})
            sqlite3_bind_text(site, ++column, text->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(site, ++column, kSnapshots);
        sqlite3_bind_int(site, ++column, kSnapshots);
        sqlite3_bind_text(site, ++column, port, -1, SQLITE_TRANSIENT);
        sqlite3_step(site);
        sqlite3_reset(site);
        // The site row's id, which ties its ten snapshots to it.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int n = 1; n <= kSnapshots; ++n) {
            // Month 1 + n % 12 and day 1 + n: n = 1 gives 2024-02-02, and n = 10 gives 2024-11-11.
            std::snprintf(taken, sizeof taken, "2024-%02d-%02dT10:00:00Z", 1 + n % 12, 1 + n);
            sqlite3_bind_int64(snapshot, 1, id);
            sqlite3_bind_int(snapshot, 2, n);
            sqlite3_bind_text(snapshot, 3, taken, -1, SQLITE_TRANSIENT);
            // SQLITE_STATIC is sound here because text is main's string and outlives the
            // statement.
            sqlite3_bind_blob(snapshot, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_bind_text(snapshot, 5, port, -1, SQLITE_TRANSIENT);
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

bool Exec(PGconn* connection, const std::string& sql)
{
    PGresult* result = PQexec(connection, sql.c_str());
    // Accepts both a command result and a row result, so queries and statements share it; any
    // error is printed.
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok)
        std::printf("  %s\n", PQerrorMessage(connection));
    PQclear(result);
    return ok;
}

// COPY of text fields: backslash, tab and line breaks escaped.
std::string CopyField(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // The COPY text format needs these escaped: a tab becomes a backslash and t. Empty fields,
        // such as note between two tabs, load as empty strings, not NULL.
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r')
            out += '\\';
        out += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c;
    }
    return out;
}

bool FillPostgres(PGconn* connection, const std::string& text)
{
    PGresult* copy = PQexec(connection, "COPY zuvo_sites (name, address, note, created, port, name_key, sort_key, "
                                        "address_key, snapshots, latest, latest_time, seen_time, seen_user, "
                                        "seen_port) FROM STDIN");
    const bool copying = PQresultStatus(copy) == PGRES_COPY_IN;
    PQclear(copy);
    if (!copying) {
        std::printf("  %s\n", PQerrorMessage(connection));
        return false;
    }
    std::string chunk;
    char port[48];
    for (int s = 1; s <= kSites; ++s) {
        const Row row = SiteRow(s);
        std::snprintf(port, sizeof port, "tcp://10.%d.%d.%d:4001", s / 65536, (s / 256) % 256, s % 256);
        chunk += CopyField(row.name) + "\t" + CopyField(row.address) + "\t\t2024-01-01T00:00:00Z\t" + port + "\t" +
                 CopyField(row.nameKey) + "\t" + CopyField(row.sortKey) + "\t" + CopyField(row.addressKey) + "\t" +
                 std::to_string(kSnapshots) + "\t" + std::to_string(kSnapshots) +
                 "\t2024-11-11T10:00:00Z\t2024-11-11T10:00:00Z\ttech\t" + port + "\n";
        // Sends rows in chunks of just over 1 MiB; the last site flushes whatever is left.
        if (chunk.size() > (1u << 20) || s == kSites) {
            if (PQputCopyData(connection, chunk.data(), static_cast<int>(chunk.size())) != 1)
                return false;
            chunk.clear();
        }
    }
    if (PQputCopyEnd(connection, nullptr) != 1)
        return false;
    bool ok = true;
    // PQgetResult must be drained until null to end the COPY before the connection takes the next
    // command.
    while (PGresult* result = PQgetResult(connection)) {
        ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    // Snapshots are made on the server: each site joined with 1 to kSnapshots, with the same dates
    // as FillSqlite's.
    const std::string snapshots =
        "INSERT INTO zuvo_snapshots (site_id, number, taken, user_name, kind, version, config, port, host, comment) "
        "SELECT s.id, n, '2024-' || lpad((1 + n % 12)::text, 2, '0') || '-' || lpad((1 + n)::text, 2, '0') || "
        "'T10:00:00Z', 'tech', 'read', '1.3 / 2.0', $1::bytea, s.port, 'laptop', '' FROM zuvo_sites s, "
        "generate_series(1, " + std::to_string(kSnapshots) + ") n";
    const char* values[] = {text.data()};
    const int lengths[] = {static_cast<int>(text.size())};
    // Format 1 sends the configuration as binary bytea, its length given, so no escaping is
    // needed.
    const int formats[] = {1};
    PGresult* result = PQexecParams(connection, snapshots.c_str(), 1, nullptr, values, lengths, formats, 0);
    ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        std::printf("  %s\n", PQerrorMessage(connection));
    PQclear(result);
    // VACUUM ANALYZE runs only after the fill succeeds; Exec uses no explicit transaction, which
    // VACUUM needs.
    return ok && Exec(connection, "VACUUM ANALYZE");
}

void Line(const char* what, const char* store, const Run& run, const char* goal)
{
    // peakKb / 1024 shows the peak in MB.
    std::printf("  %-36s %-10s %8.1f ms  cpu %8.1f ms  peak %6.1f MB   %s\n", what, store, run.ms, run.cpuMs,
                run.peakKb / 1024.0, goal);
}

// Everything measured for one store.
void Measure(const char* store, const std::string& book, const std::function<double()>& direct,
             const std::vector<std::string>& shell)
{
    const std::string cli = Cli();
    const Run start = Process({cli, "--version"});
    const Run firstPage = Process({cli, "site", "list", "--limit", std::to_string(kPage), "--sites", book});
    const Run deepPage = Process(
        {cli, "site", "list", "--limit", std::to_string(kPage), "--offset", "90000", "--sites", book});
    const Run search = Process({cli, "site", "list", "muller", "--limit", std::to_string(kPage), "--sites", book});
    const Run rare = Process({cli, "site", "list", "weiss & sohn 07777", "--sites", book});
    const Run history = Process({cli, "site", "history", "Bakery 050000", "--sites", book});
    const Run json = Process({cli, "site", "list", "--json", "--sites", book});
    // The whole list and what it is held against, in turn round by round:
    // a machine that is slower for a while is slower for all three.
    Runs wholeRuns, queryRuns, shellRuns;
    for (int i = 0; i < kRounds; ++i) {
        wholeRuns.Add(ProcessOnce({cli, "site", "list", "--sites", book}));
        // direct's byte count is dropped, but computing it reads every column of every row.
        queryRuns.Add(InProcessOnce([&] { (void)direct(); }));
        shellRuns.Add(ProcessOnce(shell));
    }
    // Each round's own ratio as well: the two runs of a round met the same machine.
    std::vector<double> roundRatios;
    // This pairs runs by round before Median sorts the vectors, which would break the pairing; it
    // must come before the calls below.
    for (std::size_t i = 0; i < wholeRuns.times.size() && i < queryRuns.times.size(); ++i)
        if (queryRuns.times[i] > 0)
            roundRatios.push_back(wholeRuns.times[i] / queryRuns.times[i]);
    std::sort(roundRatios.begin(), roundRatios.end());
    const Run whole = wholeRuns.Median();
    const Run query = queryRuns.Median();
    const Run ownShell = shellRuns.Median();
    Line("zuvo-cli --version (start alone)", store, start, "");
    Line("site list, first page of 50", store, firstPage, "goal < 100 ms");
    Line("site list, page at 90,000", store, deepPage, "goal < 100 ms");
    Line("site list muller, a page", store, search, "goal < 100 ms");
    Line("site list 'weiss & sohn 07777'", store, rare, "goal < 100 ms");
    Line("site history", store, history, "");
    Line("site list, all 100,000", store, whole, "goal < 25 MB");
    Line("site list --json, all", store, json, "");
    Line("the same query, direct (in process)", store, query, "rows read, not printed");
    Line("the same query, the database's shell", store, ownShell, "rows printed");
    // A zero denominator, for example from failed runs, gives 0 instead of a division by zero.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("  ratio whole list / direct query      %-10s wall %5.2f  cpu %5.2f   (goal <= 1.2)\n", store,
                ratio(whole.ms, query.ms), ratio(whole.cpuMs, query.cpuMs));
    if (!roundRatios.empty())
        std::printf("  the same, round by round             %-10s wall %5.2f  (median; %.2f to %.2f)\n", store,
                    roundRatios[roundRatios.size() / 2], roundRatios.front(), roundRatios.back());
    std::printf("  ratio whole list / database's shell  %-10s wall %5.2f  cpu %5.2f\n", store,
                ratio(whole.ms, ownShell.ms), ratio(whole.cpuMs, ownShell.cpuMs));
    std::printf("  load average now: %s", [] {
        // Static so that the returned pointer outlives the lambda; it shows "?" when /proc/loadavg
        // cannot be opened.
        static char text[64] = "?\n";
        if (FILE* file = std::fopen("/proc/loadavg", "r")) {
            if (!std::fgets(text, sizeof text, file))
                text[0] = '\0';
            std::fclose(file);
        }
        return text;
    }());
}

}  // namespace

int main()
{
    using namespace zuvo;
    // Called first, while the process is still small, because each spawned program's peak counts
    // what the spawner held.
    StartSpawner();
    const std::string text = ConfigText();
    std::printf("Site book: %d sites, %d snapshots each (%zu bytes a file); median of %d runs.\n", kSites,
                kSnapshots, text.size(), kRounds);

    test::ScratchDir scratch;
    // ZUVO_BENCH_SQLITE names a book to keep, made once and used again.
    const char* kept = std::getenv("ZUVO_BENCH_SQLITE");
    const std::string path = kept && *kept ? kept : scratch.File("sites.db");
    // An existing file is measured as it is and is neither made nor filled again.
    if (!std::filesystem::exists(path)) {
        auto made = sites::SiteBook::Open(path, sites::Missing::Create);
        if (!made.Ok() || !FillSqlite(path, text)) {
            std::printf("cannot make the SQLite book: %s\n", made.text.c_str());
            return 1;
        }
    }
    sqlite3* db = nullptr;
    // A separate handle for the direct query, held open across all its rounds.
    sqlite3_open(path.c_str(), &db);
    const std::string listSql = ListSql("");
    Measure("SQLite", path,
            [&] {
                sqlite3_stmt* statement = nullptr;
                sqlite3_prepare_v2(db, listSql.c_str(), -1, &statement, nullptr);
                std::size_t bytes = 0;
                while (sqlite3_step(statement) == SQLITE_ROW)
                    for (int c = 0; c < 12; ++c)
                        bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                sqlite3_finalize(statement);
                return static_cast<double>(bytes);
            },
            {"/usr/bin/sqlite3", path, listSql});
    sqlite3_close(db);
    if (const char* only = std::getenv("ZUVO_BENCH_ONLY"); only && std::string(only) == "sqlite")
        return 0;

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
    // Releases the book that was opened to create the schema before the measurements begin.
    shared.value.reset();
    // Turns JIT off for this connection's direct query; psql gets the same setting through its own
    // -c.
    Exec(connection, "SET jit = off");
    const std::string pgListSql = ListSql(" COLLATE \"C\"");
    Measure("PostgreSQL", url,
            [&] {
                PGresult* result = PQexec(connection, pgListSql.c_str());
                std::size_t bytes = 0;
                for (int r = 0; r < PQntuples(result); ++r)
                    for (int c = 0; c < 12; ++c)
                        bytes += static_cast<std::size_t>(PQgetlength(result, r, c));
                PQclear(result);
                return static_cast<double>(bytes);
            },
            {"/usr/bin/psql", "-X", "-q", "-A", "-t", "-c", "SET jit = off", "-c", pgListSql, url});
    PQfinish(connection);
    return 0;
}
