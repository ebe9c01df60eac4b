// How the tools reach the site book: the PostgreSQL module loaded only for a
// PostgreSQL book, passwords masked in every message, every wait for the
// book bounded, a lost connection made again, and a write whose snapshot
// could not be stored told as such.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BookHolder.h"
#include "CliProcess.h"
#include "ManySites.h"
#include "PostgresCluster.h"
#include "ScratchDir.h"
#include "SiteBookFixture.h"
#include "sites/BookText.h"
#include "sites/SiteBook.h"

namespace {

using namespace zuvo::test;
namespace sites = zuvo::sites;

// ---------------------------------------------------------------- passwords

struct MaskCase {
    const char* name;
    std::string book;
    std::string shown;                 // MaskPassword's text
    std::vector<std::string> secrets;  // no part of which may show anywhere
};

// A case reads as its name in a test's output.
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }

std::vector<MaskCase> MaskCases()
{
    return {
        {"UrlPlain", "postgresql://ann:Plain-Secret1@db.example/book",
         "postgresql://ann:***@db.example/book", {"Plain-Secret1"}},
        {"UrlSlashHashQuestion", "postgresql://ann:pa/ss#wo?rd9@/book?host=/nowhere",
         "postgresql://ann:***@/book?host=/nowhere", {"pa/ss#wo?rd9", "ss#wo"}},
        {"UrlAtInPassword", "postgres://ann:p@ss-Word7@db/book", "postgres://ann:***@db/book", {"p@ss-Word7"}},
        {"UrlParameter", "postgresql:///book?host=/nowhere&password=Param-Secret2&user=ann",
         "postgresql:///book?host=/nowhere&password=***&user=ann", {"Param-Secret2"}},
        {"UrlSslPassword", "postgresql:///book?host=/nowhere&sslpassword=Key-Secret3",
         "postgresql:///book?host=/nowhere&sslpassword=***", {"Key-Secret3"}},
        {"UrlEncodedKey", "postgresql:///book?host=/nowhere&%70assword=Encoded-Secret4",
         "postgresql:///book?host=/nowhere&%70assword=***", {"Encoded-Secret4"}},
        {"UrlEncodedValue", "postgresql:///book?password=Sl%2Fash-Secret5&host=/nowhere",
         "postgresql:///book?password=***&host=/nowhere", {"Sl%2Fash-Secret5", "Sl/ash-Secret5"}},
        {"UrlAmpersandInValue", "postgresql:///book?host=/nowhere&password=Amp&Secret6",
         "postgresql:///book?host=/nowhere&password=***", {"Amp&Secret6", "Secret6"}},
        {"KeyValue", "host=/nowhere dbname=book user=ann password=Kv-Secret7",
         "host=/nowhere dbname=book user=ann password=***", {"Kv-Secret7"}},
        {"KeyValueQuoted", "password='Quoted Secret\\' 8' host=/nowhere dbname=book",
         "password=*** host=/nowhere dbname=book", {"Quoted Secret", "Secret\\' 8"}},
        {"KeyValueUnquotedSpace", "dbname=book password=Loose Secret9 host=/nowhere",
         "dbname=book password=*** host=/nowhere", {"Loose Secret9", "Secret9"}},
        {"KeyValueSslPassword", "sslpassword = Spaced-Secret10 dbname=book host=/nowhere",
         "sslpassword = *** dbname=book host=/nowhere", {"Spaced-Secret10"}},
    };
}

class PasswordTest : public ::testing::TestWithParam<MaskCase> {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", scratch_.File("state").c_str(), 1); }
    ScratchDir scratch_;
};

TEST_P(PasswordTest, IsMaskedInTheNameAndInEveryMessageAndNeverNamesAFile)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(sites::MaskPassword(c.book), c.shown);
    EXPECT_TRUE(sites::IsServerBook(c.book));
    // No server at /nowhere or db.example: every command fails to reach it,
    // in a folder where a file of that name would be made.
    const std::string folder = scratch_.File("cwd");
    std::filesystem::create_directories(folder);
    RunOptions options;
    options.cwd = folder;
    options.timeoutMs = 30000;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"site", "add", "Depot"}, {"site", "list"}, {"read", "--simulate", "--site", "Depot"}}) {
        std::vector<std::string> command = args;
        command.insert(command.end(), {"--sites", c.book});
        const Result result = RunCli(command, options);
        EXPECT_EQ(result.status, 1) << args[1] << ": " << result.err;
        EXPECT_NE(result.err.find("cannot reach the site book"), std::string::npos) << result.err;
        for (const std::string& secret : c.secrets)
            EXPECT_EQ(result.err.find(secret), std::string::npos) << args[1] << " shows " << secret << ": "
                                                                   << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a file was made for " << c.book;
}

INSTANTIATE_TEST_SUITE_P(Books, PasswordTest, ::testing::ValuesIn(MaskCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BookNameTest, FilesStayFilesAndLibpqStringsNeverAre)
{
    for (const char* file : {"sites.db", "/tmp/a=b.db", "./host=x", "my book.db", "a=b.db"})
        EXPECT_FALSE(sites::IsServerBook(file)) << file;
    for (const char* server : {"postgresql://", "postgres://h/db", "host=x", " dbname = book", "service=zuvo",
                               "host=x password='unterminated"})
        EXPECT_TRUE(sites::IsServerBook(server)) << server;
    // libpq quotes what it cannot parse; a quoted part of a password is masked too.
    EXPECT_EQ(zuvo::sites::detail::Scrub(R"(invalid integer value "pa" for connection option "port")",
                                         {"pa/ss#word"}),
              R"(invalid integer value "***" for connection option "port")");
}

sites::Site NamedSite(const std::string& name)
{
    sites::Site site;
    site.name = name;
    return site;
}

sites::NewSnapshot Snapshot(sites::SnapshotKind kind)
{
    sites::NewSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.text = kConfig;
    return snapshot;
}

// ----------------------------------------------------------------- the module

// Every shared object the program loaded, as the dynamic loader tells it.
std::string LoadedObjects(const std::vector<std::string>& args, const std::string& folder)
{
    setenv("LD_DEBUG", "files", 1);
    RunOptions options;
    options.cwd = folder;
    const Result result = RunCli(args, options);
    unsetenv("LD_DEBUG");
    return result.err;
}

TEST(PostgresModuleTest, IsLoadedOnlyForAPostgresBook)
{
    ScratchDir scratch;
    setenv("XDG_STATE_HOME", scratch.Path().c_str(), 1);
    const std::string file = scratch.File("sites.db");
    const std::string sqlite = LoadedObjects({"site", "add", "Depot", "--sites", file}, scratch.Path());
    EXPECT_NE(sqlite.find("libsqlite3"), std::string::npos) << sqlite;
    EXPECT_EQ(sqlite.find("libpq"), std::string::npos) << sqlite;
    EXPECT_EQ(sqlite.find("libSiteBookPg"), std::string::npos) << sqlite;
    const std::string none = LoadedObjects({"--version"}, scratch.Path());
    EXPECT_EQ(none.find("libpq"), std::string::npos) << none;

    const std::string server = LoadedObjects({"site", "list", "--sites", "host=/nowhere dbname=x"}, scratch.Path());
    EXPECT_NE(server.find("libSiteBookPg.so"), std::string::npos) << server;
    EXPECT_NE(server.find("libpq.so"), std::string::npos) << server;
}

// ------------------------------------------------------------ bounded waits

// The book's own fixture, with a site and a configuration file to write.
class BookWaitTest : public SiteBookTest {
protected:
    void SetUp() override
    {
        SiteBookTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        config_ = File("a.zuvo", kConfig);
        ASSERT_EQ(Cli({"site", "add", "Held"}).status, 0);
    }
    void TearDown() override { unsetenv("ZUVO_SITES_WAIT"); }

    std::string config_;
};

TEST_P(BookWaitTest, ALockHeldElsewhereEndsTheWaitWithTheBoundAndSaysWhatHoldsIt)
{
    // Long enough for a connection on a busy machine; the lock is what is waited out.
    setenv("ZUVO_SITES_WAIT", "5", 1);
    BookHolder holder(book_, true);
    ASSERT_TRUE(holder.Ok());
    std::vector<std::vector<std::string>> commands{{"site", "import", "Held", config_}, {"site", "add", "Other"}};
    if (GetParam() == Store::Postgres)
        commands.push_back({"site", "list"});  // a file's readers never wait for its writer
    for (const auto& args : commands) {
        std::vector<std::string> command = args;
        command.insert(command.end(), {"--sites", book_});
        const Result result = RunCli(command, Timeout(20000));
        EXPECT_EQ(result.status, 1) << args[1] << ": " << result.err;
        EXPECT_NE(result.err.find("is locked by another program"), std::string::npos) << args[1] << ": " << result.err;
        EXPECT_NE(result.err.find("; gave up after 5 s"), std::string::npos) << args[1] << ": " << result.err;
        // The server tells who holds it.
        if (GetParam() == Store::Postgres) {
            EXPECT_NE(result.err.find("(\"zuvo-test-holder\" of user "), std::string::npos) << args[1] << ": " << result.err;
        }
    }
}

TEST_P(BookWaitTest, AWriteWhoseSnapshotCannotBeStoredSaysTheReceiverHoldsIt)
{
    SimProcess sim({"--config", config_});
    ASSERT_FALSE(sim.Port().empty());
    setenv("ZUVO_SITES_WAIT", "5", 1);
    {
        // Writers are held up from the start; the site is still found, as
        // that only reads, and the receiver written.
        BookHolder holder(book_, false);
        ASSERT_TRUE(holder.Ok());
        const Result write = RunCli({"write", "--port", sim.Port(), config_, "--site", "Held", "--sites", book_});
        EXPECT_EQ(write.status, 4) << write.err;
        EXPECT_NE(write.err.find("the receiver holds " + config_ + " (verified); the snapshot was not stored"),
                  std::string::npos)
            << write.err;
        EXPECT_NE(write.err.find("locked by another program"), std::string::npos) << write.err;
    }
    EXPECT_EQ(RunCli({"write", "--port", sim.Port(), config_, "--site", "Held", "--sites", book_}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, BookWaitTest, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

TEST(PostgresReconnectTest, AConnectionLostBetweenStatementsIsMadeAgainOnce)
{
    ScratchDir scratch;
    if (!Cluster().Running())
        GTEST_SKIP() << "PostgreSQL cannot start here: " << Cluster().Reason();
    const std::string url = Cluster().NewDatabase("reconnect");
    ASSERT_FALSE(url.empty());
    auto opened = sites::SiteBook::Open(url, sites::Missing::Create);
    ASSERT_TRUE(opened.Ok()) << opened.text;
    ASSERT_TRUE(opened.value->AddSite(NamedSite("Before")).Ok());
    Cluster().Stop();
    ASSERT_TRUE(Cluster().Start());
    const auto listed = opened.value->ListSites();
    ASSERT_TRUE(listed.Ok()) << listed.text;
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_TRUE(opened.value->AddSnapshot("Before", Snapshot(sites::SnapshotKind::Import)).Ok());
}

TEST(PostgresStallTest, AServerThatStopsAnsweringIsGivenUpOnWithinTheBound)
{
    if (!Cluster().Running())
        GTEST_SKIP() << "PostgreSQL cannot start here: " << Cluster().Reason();
    const std::string url = Cluster().NewDatabase("stall");
    ASSERT_FALSE(url.empty());
    // Long enough for a connection on a busy machine; the stall is what is waited out.
    setenv("ZUVO_SITES_WAIT", "5", 1);
    auto opened = sites::SiteBook::Open(url, sites::Missing::Create);
    unsetenv("ZUVO_SITES_WAIT");
    ASSERT_TRUE(opened.Ok()) << opened.text;
    ASSERT_TRUE(opened.value->AddSite(NamedSite("Hung")).Ok());
    Cluster().Pause(true);
    const auto stored = opened.value->AddSnapshot("Hung", Snapshot(sites::SnapshotKind::Write));
    Cluster().Pause(false);
    EXPECT_FALSE(stored.Ok());
    EXPECT_NE(stored.text.find("did not answer within 5 s"), std::string::npos) << stored.text;
    // Once it answers again, the next statement connects anew.
    EXPECT_TRUE(opened.value->AddSnapshot("Hung", Snapshot(sites::SnapshotKind::Write)).Ok());
}

// A server that stops sending in the middle of a long list: the list, which
// the server lets take as long as its reader does, still ends within the
// bound on this side.
TEST(PostgresStallTest, AListWhoseServerStopsSendingEndsWithinTheBound)
{
    if (!Cluster().Running())
        GTEST_SKIP() << "PostgreSQL cannot start here: " << Cluster().Reason();
    const std::string url = Cluster().NewDatabase("stalllist");
    ASSERT_FALSE(url.empty());
    setenv("ZUVO_SITES_WAIT", "5", 1);
    auto opened = sites::SiteBook::Open(url, sites::Missing::Create);
    unsetenv("ZUVO_SITES_WAIT");
    ASSERT_TRUE(opened.Ok()) << opened.text;
    // Most of the list is still to be sent when the server stops.
    ExecOnServer(url, ManySitesSql(Store::Postgres, 5000));
    std::size_t seen = 0;
    const zuvo::Status listed = opened.value->EachSite({}, [&seen](const sites::Site&) {
        if (++seen == 1)
            Cluster().Pause(true);
    });
    Cluster().Pause(false);
    EXPECT_FALSE(listed.Ok());
    EXPECT_LT(seen, 5000u);
    EXPECT_NE(listed.text.find("did not answer within 5 s"), std::string::npos) << listed.text;
    // Once it answers again, the next statement connects anew.
    EXPECT_TRUE(opened.value->AddSite(NamedSite("After")).Ok());
}

}  // namespace
