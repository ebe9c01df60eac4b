// The site book through zuvo-cli, over both stores from one set of cases:
// a SQLite file in a scratch folder and a throwaway PostgreSQL cluster.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ManySites.h"
#include "SiteBookFixture.h"
#include "sites/SiteBook.h"

namespace {

using namespace zuvo::test;

TEST_P(SiteBookTest, VerbsKeepSitesAndTheirSnapshots)
{
    ASSERT_EQ(Cli({"site", "add", "Depot", "--address", "Dock Road 4", "--note", "gate code at the office"}).status, 0);
    const Result again = Cli({"site", "add", "Depot"});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("already"), std::string::npos) << again.err;

    const std::string config = File("a.zuvo", kConfig);
    ASSERT_EQ(Cli({"site", "import", "Depot", config}).status, 0);
    ASSERT_EQ(Cli({"site", "import", "Depot", File("b.zuvo", kOther)}).status, 0);

    const Result list = Cli({"site", "list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(R"("name": "Depot", "address": "Dock Road 4", "note": "gate code at the office")"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find(R"("snapshots": 2)"), std::string::npos) << list.out;

    const Result history = Cli({"site", "history", "Depot", "--json"});
    ASSERT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find(R"({"number": 1, "time": ")"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find(R"("kind": "import")"), std::string::npos) << history.out;
    EXPECT_EQ(Numbers("Depot"), (std::vector<int>{1, 2}));

    // The exact bytes come back: line ends, descriptions and all.
    EXPECT_EQ(Cli({"site", "show", "Depot@1"}).out, kConfig);
    EXPECT_EQ(Cli({"site", "show", "Depot"}).out, kOther);
    ASSERT_EQ(Cli({"site", "show", "Depot@1", "--out", scratch_.File("out.zuvo")}).status, 0);
    EXPECT_EQ(ReadBytes(scratch_.File("out.zuvo")), kConfig);
    EXPECT_EQ(Cli({"site", "show", "Depot@3"}).status, 2);
    EXPECT_EQ(Cli({"site", "show", "Nowhere"}).status, 2);
    EXPECT_EQ(Cli({"site", "import", "Nowhere", config}).status, 2);
    EXPECT_EQ(Cli({"site", "import", "Depot", File("junk.txt", "not a configuration\n")}).status, 2);

    ASSERT_EQ(Cli({"site", "export", "Depot", scratch_.File("export")}).status, 0);
    EXPECT_EQ(ReadBytes(scratch_.File("export/0001.zuvo")), kConfig);
    EXPECT_EQ(ReadBytes(scratch_.File("export/0002.zuvo")), kOther);
    EXPECT_NE(ReadBytes(scratch_.File("export/site.json")).find(R"("file": "0002.zuvo")"), std::string::npos);

    // No one to say yes: the site stays.
    EXPECT_NE(Cli({"site", "remove", "Depot"}).status, 0);
    EXPECT_EQ(Numbers("Depot"), (std::vector<int>{1, 2}));
    ASSERT_EQ(Cli({"site", "remove", "Depot", "--yes"}).status, 0);
    EXPECT_EQ(Cli({"site", "history", "Depot"}).status, 2);
    EXPECT_EQ(Cli({"site", "list"}).out, "");
    // A name used again starts from 1.
    ASSERT_EQ(Cli({"site", "add", "Depot"}).status, 0);
    ASSERT_EQ(Cli({"site", "import", "Depot", config}).status, 0);
    EXPECT_EQ(Numbers("Depot"), (std::vector<int>{1}));
}

TEST_P(SiteBookTest, SiteOnReadWriteAndLearnStoresWhatTheReceiverHolds)
{
    const std::string start = File("start.zuvo", kConfig);
    SimProcess sim({"--config", start});
    ASSERT_FALSE(sim.Port().empty());
    ASSERT_EQ(Cli({"site", "add", "Shop"}).status, 0);

    // A site that is not in the book is found out before the receiver is asked.
    EXPECT_EQ(Cli({"read", "--port", sim.Port(), "--site", "Elsewhere"}).status, 2);

    const Result read = Cli({"read", "--port", sim.Port(), "--site", "Shop", "--out", scratch_.File("read.zuvo")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(Cli({"site", "show", "Shop@1"}).out, ReadBytes(scratch_.File("read.zuvo")));

    const std::string other = File("other.zuvo", kOther);
    const Result write = Cli({"write", "--port", sim.Port(), other, "--site", "Shop"});
    ASSERT_EQ(write.status, 0) << write.err;

    std::atomic<bool> done{false};
    std::thread radio([&] {
        while (!done) {
            sim.Command("device 31ABCD 03");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const Result learn = Cli({"learn", "--port", sim.Port(), "--place", "9", "--timeout", "30", "--site", "Shop"});
    done = true;
    radio.join();
    ASSERT_EQ(learn.status, 0) << learn.err;

    const Result history = Cli({"site", "history", "Shop"});
    ASSERT_EQ(history.status, 0) << history.err;
    std::istringstream lines(history.out);
    std::vector<std::string> kinds;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');)
            fields.push_back(field);
        if (fields.front() == "seen")
            continue;
        // number, time, user, kind, port, version, host, comment
        ASSERT_EQ(fields.size(), 8u) << line;
        kinds.push_back(fields[3]);
        EXPECT_EQ(fields[4], sim.Port()) << line;
        EXPECT_NE(fields[5], "-") << "the receiver's version is known after a read-out: " << line;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"read", "write", "learn"}));
    // Three places in use after the write, so place 9 moves up to 4.
    EXPECT_NE(Cli({"site", "show", "Shop"}).out.find("004=31ABCD,1,"), std::string::npos);

    // Snapshots as sides of diff: with each other, with a file, with the receiver.
    const Result changed = Cli({"diff", "site:Shop@1", "site:Shop@2"});
    EXPECT_EQ(changed.status, 1) << changed.err;
    EXPECT_NE(changed.out.find("003"), std::string::npos) << changed.out;
    const Result same = Cli({"diff", "site:Shop@2", other});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    const Result receiver = Cli({"diff", "--port", sim.Port(), "site:Shop", "receiver"});
    EXPECT_EQ(receiver.status, 0) << receiver.out << receiver.err;
    EXPECT_EQ(Cli({"diff", "site:Shop@9", other}).status, 2);
}

TEST_P(SiteBookTest, EightProgramsAddingAtOnceGetOneNumberEach)
{
    ASSERT_EQ(Cli({"site", "add", "Busy"}).status, 0);
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(File("c" + std::to_string(i) + ".zuvo",
                             std::string(kConfig) + "R2=0,Toggle," + std::to_string(i + 1) + " sec,250 min\r\n"));
    std::vector<Result> results(8);
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&, i] { results[static_cast<std::size_t>(i)] = Cli({"site", "import", "Busy", files[static_cast<std::size_t>(i)]}); });
    for (auto& writer : writers)
        writer.join();
    for (const Result& result : results)
        EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Numbers("Busy"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Each file is there once, whole.
    std::vector<std::string> stored;
    for (int n = 1; n <= 8; ++n)
        stored.push_back(Cli({"site", "show", "Busy@" + std::to_string(n)}).out);
    std::vector<std::string> given;
    for (const auto& file : files)
        given.push_back(ReadBytes(file));
    std::sort(stored.begin(), stored.end());
    std::sort(given.begin(), given.end());
    EXPECT_EQ(stored, given);
}

TEST_P(SiteBookTest, NamesAreOnlyEverData)
{
    const std::string config = File("a.zuvo", kConfig);
    const std::vector<std::string> names = {
        "O'Brien's \"Corner\" Shop",
        "x'); DROP TABLE zuvo_sites; --",
        "Robert\"; DELETE FROM zuvo_snapshots WHERE ''='",
        "Zürich Hauptbahnhof – 東京 🚨",
        "100% _wild_ \\ ? $1",
        "name@home",
    };
    for (const std::string& name : names) {
        ASSERT_EQ(Cli({"site", "add", name, "--address", name}).status, 0) << name;
        ASSERT_EQ(Cli({"site", "import", name, config}).status, 0) << name;
    }
    for (const std::string& name : names) {
        EXPECT_EQ(Numbers(name), (std::vector<int>{1})) << name;
        EXPECT_EQ(Cli({"site", "show", name + "@1"}).out, kConfig) << name;
        EXPECT_EQ(Cli({"diff", "site:" + name, config}).status, 0) << name;
    }
    const Result list = Cli({"site", "list"});
    for (const std::string& name : names)
        EXPECT_NE(list.out.find(name + "\t1\t"), std::string::npos) << name;
    // NAME@N names a snapshot, so no name ends that way; nor is a name empty.
    EXPECT_EQ(Cli({"site", "add", "Flat@2"}).status, 2);
    EXPECT_EQ(Cli({"site", "add", ""}).status, 2);
}

void Exec(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// More sites than the book reads at a time, to a reader that stops in the
// middle for longer than the book's bound, as a pager does: every site
// comes, once and in order, and the list ends well. The bound leaves a
// busy machine room to connect.
TEST_P(SiteBookTest, ALongListComesWholeInOrderToAReaderThatPauses)
{
    setenv("ZUVO_SITES_WAIT", "4", 1);
    auto opened = zuvo::sites::SiteBook::Open(book_, zuvo::sites::Missing::Create);
    ASSERT_TRUE(opened.Ok()) << opened.text;
    constexpr int kSites = 5000;
    if (GetParam() == Store::Sqlite)
        Exec(book_, ManySitesSql(Store::Sqlite, kSites).c_str());
    else
        ExecOnServer(book_, ManySitesSql(Store::Postgres, kSites));
    std::vector<std::string> names;
    const zuvo::Status listed = opened.value->EachSite({}, [&names](const zuvo::sites::Site& site) {
        names.push_back(site.name);
        if (names.size() == std::size_t{kSites / 2})
            std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    });
    unsetenv("ZUVO_SITES_WAIT");
    EXPECT_TRUE(listed.Ok()) << listed.text;
    std::vector<std::string> expected;
    char name[16];
    for (int i = 1; i <= kSites; ++i) {
        std::snprintf(name, sizeof name, "site %05d", i);
        expected.emplace_back(name);
    }
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, SiteBookTest, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

class SqliteBookTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", scratch_.Path().c_str(), 1); }
    ScratchDir scratch_;
};

TEST_F(SqliteBookTest, AFileThatIsNoBookIsRefusedAndLeftAsItWas)
{
    const std::string config = scratch_.File("a.zuvo");
    WriteBytes(config, kConfig);
    WriteBytes(scratch_.File("text"), "Dear customer,\nthe alarm is fine.\n");
    WriteBytes(scratch_.File("empty"), "");
    Exec(scratch_.File("other.db"), "CREATE TABLE customers (name TEXT); INSERT INTO customers VALUES ('A');");
    // A book of a newer release is not this release's to change either.
    ASSERT_EQ(RunCli({"site", "add", "x", "--sites", scratch_.File("newer.db")}).status, 0);
    Exec(scratch_.File("newer.db"), "UPDATE zuvo_schema SET version = 99");

    for (const char* name : {"text", "empty", "other.db", "newer.db", "a.zuvo"}) {
        const std::string path = scratch_.File(name);
        const std::string before = ReadBytes(path);
        const std::size_t entries = scratch_.Entries();
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"site", "add", "y"}, {"site", "list"}, {"site", "import", "x", config},
                 {"site", "remove", "x", "--yes"}, {"read", "--simulate", "--site", "x"}}) {
            std::vector<std::string> command = args;
            command.insert(command.end(), {"--sites", path});
            const Result result = RunCli(command);
            EXPECT_EQ(result.status, 2) << name << " " << args[1] << ": " << result.err;
            EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
        }
        EXPECT_EQ(ReadBytes(path), before) << name;
        EXPECT_EQ(scratch_.Entries(), entries) << name << ": nothing made beside it";
    }
}

TEST_F(SqliteBookTest, AWriterWaitsForABookAnotherProgramHoldsLocked)
{
    const std::string book = scratch_.File("sites.db");
    ASSERT_EQ(RunCli({"site", "add", "Held", "--sites", book}).status, 0);
    const std::string config = scratch_.File("a.zuvo");
    WriteBytes(config, kConfig);
    ASSERT_EQ(RunCli({"site", "import", "Held", config, "--sites", book}).status, 0);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(book.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([db] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    // Readers are not held up by a writer.
    EXPECT_EQ(RunCli({"site", "history", "Held", "--sites", book}).out.substr(0, 2), "1\t");
    const std::string other = scratch_.File("b.zuvo");
    WriteBytes(other, kOther);
    const Result added = RunCli({"site", "import", "Held", other, "--sites", book});
    release.join();
    sqlite3_close(db);
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_NE(RunCli({"site", "history", "Held", "--sites", book}).out.find("\n2\t"), std::string::npos);
}

TEST(PostgresBookTest, AServerStoppedInTheMiddleLosesNothingAndShowsNoPassword)
{
    ScratchDir scratch;
    setenv("XDG_STATE_HOME", scratch.Path().c_str(), 1);
    if (!Cluster().Running())
        GTEST_SKIP() << "PostgreSQL cannot start here: " << Cluster().Reason();
    ASSERT_FALSE(Cluster().NewDatabase("stopped").empty());
    // The cluster trusts local users; a password given is checked by no one but must show nowhere.
    const std::string book = Cluster().Url("stopped", "Pa55-word");
    const std::string config = scratch.File("a.zuvo");
    WriteBytes(config, kConfig);
    ASSERT_EQ(RunCli({"--sites", book, "site", "add", "Kept"}).status, 0);
    ASSERT_EQ(RunCli({"--sites", book, "site", "import", "Kept", config}).status, 0);

    Cluster().Stop();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"site", "import", "Kept", config}, {"site", "list"}, {"site", "add", "Lost"}}) {
        std::vector<std::string> command{"--sites", book};
        command.insert(command.end(), args.begin(), args.end());
        const Result result = RunCli(command);
        EXPECT_EQ(result.status, 1) << args[1] << ": " << result.err;
        EXPECT_NE(result.err.find("cannot reach the site book"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("zuvo:***@"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Pa55-word"), std::string::npos) << result.err;
    }
    ASSERT_TRUE(Cluster().Start());

    const Result history = RunCli({"--sites", book, "site", "history", "Kept"});
    EXPECT_EQ(history.out.substr(0, 2), "1\t") << history.err;
    EXPECT_EQ(RunCli({"--sites", book, "site", "show", "Kept@1"}).out, kConfig);
    const std::string other = scratch.File("b.zuvo");
    WriteBytes(other, kOther);
    ASSERT_EQ(RunCli({"--sites", book, "site", "import", "Kept", other}).status, 0);
    EXPECT_NE(RunCli({"--sites", book, "site", "history", "Kept"}).out.find("\n2\t"), std::string::npos);
}

}  // namespace
