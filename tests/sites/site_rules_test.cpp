// What the book decides, from one table of cases run over both stores: a
// site's port, read-outs like the latest snapshot, names as people read
// them, text from the book on a terminal, and the files import and export
// refuse. Each case is a few zuvo-cli runs; $-words stand for what the case
// has at hand.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <tuple>

#include "PseudoTerminal.h"
#include "SiteBookFixture.h"

namespace {

using namespace zuvo::test;
namespace fs = std::filesystem;

// One zuvo-cli run and what it must show: the args after $-words are filled, the exit status it
// must end with, and up to three texts that are searched for as substrings rather than matched
// whole.
struct Step {
    // The defaults let a step in kCases give only its args, or args and status, and so on, because
    // the braced lists fill the parameters left to right; a step written as just its args must
    // exit 0.
    Step(std::vector<std::string> args_, int status_ = 0, std::string out_ = {}, std::string err_ = {},
         std::string notOut_ = {})
        : args(std::move(args_)), status(status_), out(std::move(out_)), err(std::move(err_)),
          notOut(std::move(notOut_))
    {
    }
    std::vector<std::string> args;
    int status = 0;
    // These expectations are passed through Fill before searching, so they may hold $-words too;
    // for example, "now reached at $PORT" becomes the first simulator's port.
    std::string out;      // found in standard output ("" to skip)
    std::string err;      // found in standard error ("" to skip)
    // This is the only negative check, and it looks at standard output alone, never at standard
    // error.
    std::string notOut;   // never in standard output ("" to skip)
};

// One named scenario; its steps run in order against one fresh book, so a later step relies on
// what earlier steps stored (snapshot numbers, ports, names).
struct Case {
    const char* name;
    bool receivers;  // two simulated receivers: $PORT (kConfig) and $OTHER (kOther)
    std::vector<Step> steps;
};

// Text with raw escape bytes, used for descriptions, address, note, contact and comment; the
// terminal cases pass only if no output carries a raw ESC byte and the printed form shows it as
// the four characters \x1b.
const std::string kEsc = "\x1b]0;owned\x07\x1b[2J";
const std::string kNfc = "Caf\xC3\xA9";   // "Café", é as one character
const std::string kNfd = "Cafe\xCC\x81";  // e and a combining acute

// A description that would clear the screen and retitle the window.
std::string EscapedConfig()
{
    // Two devices with CRLF line ends, then a descriptions section giving device 002 the escape
    // text as its description.
    return "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
           "[Device Descriptions]\r\n002=" + kEsc + "\r\n";
}

// Each entry becomes its own test per store, named after its name field, so names must stay unique
// and use only letters, digits and underscores, as gtest requires for parameter names; with six
// cases and two stores that gives twelve tests.
const Case kCases[] = {
    {"SitePortIsUsedAndAnotherIsRefused", true, {
        {{"site", "add", "Shop", "--port", "$PORT"}},
        {{"read", "--site", "Shop"}, 0, "", "stored as snapshot 1"},
        // Another customer's receiver is not stored under this site.
        {{"read", "--site", "Shop", "--port", "$OTHER"}, 2, "", "reached at $PORT, not at $OTHER"},
        {{"write", "$B", "--site", "Shop", "--port", "$OTHER"}, 2, "", "--new-port"},
        {{"site", "history", "Shop"}, 0, "1\t", "", "\n2\t"},
        {{"read", "--site", "Shop", "--port", "$OTHER", "--new-port"}, 0, "", "now reached at $OTHER"},
        {{"site", "list", "--json"}, 0, "\"port\": \"$OTHER\""},
        {{"site", "history", "Shop", "--json"}, 0, "\"kind\": \"read\", \"port\": \"$OTHER\""},
        {{"read", "--site", "Shop", "--port", "$PORT"}, 2, "", "reached at $OTHER, not at $PORT"},
        // A site without a port takes the first it is reached at.
        {{"site", "add", "Fresh"}},
        {{"read", "--site", "Fresh"}, 2, "", "no port yet"},
        {{"read", "--site", "Fresh", "--port", "$PORT"}, 0, "", "now reached at $PORT"},
        {{"site", "set", "Fresh", "--port", "$OTHER"}},
        {{"site", "list", "fresh", "--json"}, 0, "\"port\": \"$OTHER\""},
        {{"read", "--new-port", "--port", "$PORT"}, 2, "", "--new-port goes with --site"},
    }},
    {"AReadOutLikeTheLatestIsNotStoredAgain", true, {
        {{"site", "add", "Same", "--port", "$PORT"}},
        {{"read", "--site", "Same", "--comment", "first visit"}, 0, "", "stored as snapshot 1"},
        {{"read", "--site", "Same"}, 0, "", "not stored again"},
        {{"site", "history", "Same", "--json"}, 0, "\"comment\": \"first visit\"}", "", "\"number\": 2"},
        {{"site", "history", "Same"}, 0, "\nseen\t", "", "\n2\t"},
        {{"site", "list", "--json"}, 0, "\"snapshots\": 1, \"latest\": \"2"},
        {{"site", "list", "--json"}, 0, "\"seen\": {\"time\": \"2"},
        {{"site", "import", "Same", "$A", "--comment", "from the office"}, 0, "", "stored as snapshot 2"},
        {{"site", "import", "Same", "$A"}, 0, "", "not stored again"},
        {{"site", "history", "Same", "--json"}, 0, "\"kind\": \"import\", \"port\": null", "", "\"number\": 3"},
    }},
    {"NamesAreComparedAsPeopleReadThem", false, {
        {{"site", "add", "  " + kNfc + "  "}},
        {{"site", "add", kNfd}, 2, "", "already"},
        {{"site", "add", "CAF\xC3\x89"}, 2, "", "already"},
        {{"site", "add", "\xEF\xBC\xA3\xEF\xBD\x81\xEF\xBD\x86\xC3\xA9"}, 2, "", "already"},  // full width
        {{"site", "history", kNfd}, 0},
        {{"site", "import", "caf\xC3\xA9", "$A"}, 0, "", "\"" + kNfc + "\""},
        {{"site", "list"}, 0, kNfc + "\t1\t"},
        {{"site", "add", "zero\xE2\x80\x8Bwidth"}, 2, "", "invisible characters: U+200B"},
        {{"site", "add", "right\xE2\x80\xAEleft"}, 2, "", "invisible"},
        {{"site", "add", "tab\there"}, 2, "", "control characters"},
        {{"site", "add", std::string(201, 'x')}, 2, "", "at most 200 characters"},
        {{"site", "add", std::string(3000, 'y')}, 2, "", "at most 200 characters"},
        {{"site", "add", std::string(200, 'x')}, 0},
        {{"site", "add", "Flat@2"}, 2, "", "NAME@N"},
        {{"site", "add", "   "}, 2, "", "needs a name"},
        {{"site", "add", "Wei\xC3\x9F GmbH", "--address", "M\xC3\xBCllerstra\xC3\x9F" "e 4"}},
        {{"site", "add", "\xC3\x89mile"}},
        {{"site", "add", "zebra"}},
        {{"site", "list", "weiss"}, 0, "Wei\xC3\x9F GmbH\t", "", "zebra"},
        {{"site", "list", "MULLER"}, 0, "Wei\xC3\x9F GmbH\t", "", "zebra"},
        {{"site", "list", "emi", "--limit", "5"}, 0, "\xC3\x89mile\t"},
        // By the name as read: Café, Émile, Weiß, x..., zebra.
        {{"site", "list", "--limit", "1", "--offset", "1"}, 0, "\xC3\x89mile\t", "", kNfc},
        {{"site", "list", "%"}, 0, "", "", "\t"},
        {{"site", "set", kNfd, "--name", "Caf\xC3\xA9 Zentral", "--contact", "Ms Keller", "--phone", "+41 1"}},
        {{"site", "list", "zentral", "--json"}, 0, "\"contact\": \"Ms Keller\", \"phone\": \"+41 1\""},
        {{"site", "set", "zebra", "--name", "caf\xC3\xA9 zentral"}, 2, "", "already"},
        {{"site", "set", "zebra", "--name", "a\nb"}, 2, "", "control characters"},
        {{"site", "set", "nowhere", "--note", "x"}, 2, "", "no site"},
    }},
    {"TextFromTheBookCannotSteerTheTerminal", false, {
        {{"site", "add", "Esc", "--address", kEsc, "--note", kEsc, "--contact", kEsc}},
        {{"site", "import", "Esc", "$ESCFILE", "--comment", kEsc}},
        {{"site", "list"}, 0, "\\x1b]0;owned\\x07", "", "\x1b"},
        {{"site", "list", "--json"}, 0, "\\u001b]0;owned", "", "\x1b"},
        {{"site", "history", "Esc"}, 0, "\\x1b", "", "\x1b"},
        {{"site", "history", "Esc", "--json"}, 0, "", "", "\x1b"},
        {{"site", "show", "Esc", "--out", "$DIR/esc.zuvo"}},
        {{"show", "$DIR/esc.zuvo", "--csv"}, 0, "\\x1b[2J", "", "\x1b"},
        {{"site", "remove", "Esc", "--yes"}, 0, "", "", "\x1b"},
    }},
    {"ImportTakesWhatOpenTakes", false, {
        {{"site", "add", "Imp"}},
        {{"site", "import", "Imp", "$JUNKDB"}, 2, "", "not a configuration file"},
        {{"site", "import", "Imp", "$TEXT"}, 2, "", "not a configuration file"},
        {{"site", "import", "Imp", "$EMPTY"}, 2, "", "not a configuration file"},
        {{"site", "import", "Imp", "$DIR"}, 2},
        {{"site", "history", "Imp"}, 0, "", "", "1\t"},
        {{"site", "import", "Imp", "$A"}, 0, "", "stored as snapshot 1"},
    }},
    {"ExportNeverMixesTwoSites", false, {
        {{"site", "add", "One"}},
        {{"site", "import", "One", "$A"}},
        {{"site", "import", "One", "$B"}},
        {{"site", "add", "Two"}},
        {{"site", "import", "Two", "$B"}},
        {{"site", "export", "One", "$DIR/out"}},
        {{"site", "export", "One", "$DIR/out"}, 0},  // its own earlier export
        {{"site", "export", "Two", "$DIR/out"}, 2, "", "an export of site \"One\""},
        {{"site", "export", "Two", "$DIR/out", "--yes"}},
        {{"show", "$DIR/out/0002.zuvo"}, 2},  // One's second snapshot went with its manifest
        {{"site", "export", "One", "$DIR/notes"}, 2, "", "1 other file (notes.txt)"},
        {{"site", "export", "One", "$DIR/notes", "--yes"}, 0, "", "left alone"},
        {{"show", "$DIR/notes/0002.zuvo"}, 0},
        {{"site", "export", "One", "$A"}, 2, "", "not a folder"},
    }},
};

using RuleParam = std::tuple<Store, std::size_t>;  // the store, the case's index

// Parameterised by store and case index, so every case runs once on SQLite and once on Postgres; a
// new fixture object per test means words_ starts empty for each case.
class SiteRulesTest : public BookFixture<RuleParam> {
protected:
    // BookFixture asks this for the store, and it takes the first member of the (store, index)
    // pair.
    Store TheStore() const override { return std::get<0>(GetParam()); }

    // $-words replaced by what this case has at hand.
    std::string Fill(std::string text) const
    {
        // Words are tried in the order they were added, and each occurrence is replaced in turn;
        // the search resumes after the inserted value, so a value that happened to contain the
        // word would not be replaced again. For example, with $DIR bound to /tmp/s, "$DIR/out"
        // becomes "/tmp/s/out".
        for (const auto& [word, value] : words_)
            for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + value.size()))
                text.replace(at, word.size(), value);
        // Text without any $-word comes back unchanged.
        return text;
    }

    // Builds the case's surroundings (simulators, input files, a notes folder), binds each $-word,
    // then runs the steps and checks each one; every failure message says which step failed.
    void Run(const Case& c)
    {
        // The simulators belong to this call, so they keep running through every step and stop
        // when Run returns.
        std::unique_ptr<SimProcess> first, second;
        // $PORT and $OTHER are bound only when the case asks for receivers; a case without them
        // that used either word would send the literal text to the CLI.
        if (c.receivers) {
            first = std::make_unique<SimProcess>(std::vector<std::string>{"--config", File("p.zuvo", kConfig)});
            second = std::make_unique<SimProcess>(std::vector<std::string>{"--config", File("q.zuvo", kOther)});
            // An ASSERT here only leaves Run, so no step runs against a simulator that has no
            // port.
            ASSERT_FALSE(first->Port().empty());
            ASSERT_FALSE(second->Port().empty());
            // Longest first: $OTHER is no $PORT followed by more.
            words_.emplace_back("$OTHER", second->Port());
            words_.emplace_back("$PORT", first->Port());
        }
        // These files are written for every case, used or not, so any step can name them; each is
        // created in the case's own scratch folder.
        words_.emplace_back("$ESCFILE", File("esc.in", EscapedConfig()));
        // The length 19 is given explicitly because the header contains zero bytes that a C string
        // would cut off. The result looks like a database file with config text inside, followed
        // by 4000 zero bytes, and import must still refuse it.
        words_.emplace_back("$JUNKDB", File("junk.db", std::string("SQLite format 3\0\x10\0", 19) +
                                                            "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n" +
                                                            std::string(4000, '\0')));
        words_.emplace_back("$TEXT", File("letter.txt", "Dear customer,\nthe alarm is fine.\n"));
        words_.emplace_back("$EMPTY", File("empty.zuvo", ""));
        words_.emplace_back("$A", File("a.zuvo", kConfig));
        words_.emplace_back("$B", File("b.zuvo", kOther));
        // $DIR is the scratch folder itself, so "$DIR/out" and "$DIR/notes" name folders inside
        // it.
        words_.emplace_back("$DIR", scratch_.Path());
        // The notes folder holds one file that is not an export; the export case relies on it ("1
        // other file (notes.txt)"), and the check after the loop requires that it survive every
        // case.
        fs::create_directories(scratch_.File("notes"));
        WriteBytes(scratch_.File("notes/notes.txt"), "call before nine\n");

        // This counts from 1 so the failure message matches the step's position in the case's
        // list.
        int number = 0;
        for (const Step& step : c.steps) {
            ++number;
            std::vector<std::string> args;
            for (const std::string& arg : step.args)
                args.push_back(Fill(arg));
            // Every step calls the CLI, even when an earlier step failed its expectations, because
            // EXPECT does not stop the loop.
            const Result result = Cli(args);
            // The label shows the first two args, such as "site add", and the output that was
            // actually produced; the second arg is left out when a step has only one.
            const std::string where = "step " + std::to_string(number) + " (" + args[0] + " " +
                                      (args.size() > 1 ? args[1] : "") + ")\n" + result.out + result.err;
            // A wrong status is reported, but the output checks for the same step still run.
            EXPECT_EQ(result.status, step.status) << where;
            if (!step.out.empty()) {
                EXPECT_NE(result.out.find(Fill(step.out)), std::string::npos) << where;
            }
            if (!step.err.empty()) {
                EXPECT_NE(result.err.find(Fill(step.err)), std::string::npos) << where;
            }
            // This rejects a text anywhere in standard output; for example, "\x1b" as notOut
            // proves that no raw escape reached stdout even when the escaped form was found.
            if (!step.notOut.empty()) {
                EXPECT_EQ(result.out.find(Fill(step.notOut)), std::string::npos) << where;
            }
        }
        // What stayed in the folder export left alone.
        EXPECT_EQ(ReadBytes(scratch_.File("notes/notes.txt")), "call before nine\n");
    }

    // Pairs of $-word and value, filled by Run in an order that puts longer words before any word
    // that is their prefix.
    std::vector<std::pair<std::string, std::string>> words_;
};

// The second parameter indexes kCases, so the case chosen is the one named in the test name.
TEST_P(SiteRulesTest, Case)
{
    Run(kCases[std::get<1>(GetParam())]);
}

// The Combine pairs each store with every index from 0 to size(kCases) - 1.
INSTANTIATE_TEST_SUITE_P(Stores, SiteRulesTest,
                         ::testing::Combine(::testing::Values(Store::Sqlite, Store::Postgres),
                                            ::testing::Range(std::size_t{0}, std::size(kCases))),
                         [](const ::testing::TestParamInfo<RuleParam>& info) {
                             // Test names become the case name plus a store suffix, for example
                             // AReadOutLikeTheLatestIsNotStoredAgain_Postgres.
                             return std::string(kCases[std::get<1>(info.param)].name) +
                                    (std::get<0>(info.param) == Store::Sqlite ? "_Sqlite" : "_Postgres");
                         });

// A snapshot shown on a terminal shows each line safe; to a file or pipe it
// is the file's exact bytes.
class SiteBookOnTheTerminal : public SiteBookTest {};

// The same imported snapshot is shown twice: once captured, where it must equal the file byte for
// byte, and once to a pseudo terminal, where escapes must come out as printable text.
TEST_P(SiteBookOnTheTerminal, ASnapshotIsShownSafe)
{
    const std::string escaped = File("esc.in", EscapedConfig());
    ASSERT_EQ(Cli({"site", "add", "Tty"}).status, 0);
    ASSERT_EQ(Cli({"site", "import", "Tty", escaped}).status, 0);
    // Without a terminal on stdout, show must return the imported bytes unchanged, escapes
    // included.
    EXPECT_EQ(Cli({"site", "show", "Tty"}).out, ReadBytes(escaped));
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    // Only stdout goes to the terminal's path, and what the CLI wrote is then read back from the
    // master side.
    const Result shown = Cli({"site", "show", "Tty"}, StdoutTo(terminal.Path()));
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::string seen;
    char buffer[4096];
    // This reads until the master reports no more data or an error, collecting everything the CLI
    // wrote to the terminal.
    for (ssize_t n; (n = read(terminal.Master(), buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
    EXPECT_NE(seen.find("[Devices]"), std::string::npos) << seen;
    // The description's escape shows as text: the ESC and BEL bytes become \x1b and \x07, while
    // the printable characters between them stay as they are.
    EXPECT_NE(seen.find("002=\\x1b]0;owned\\x07"), std::string::npos) << seen;
    EXPECT_EQ(seen.find('\x1b'), std::string::npos) << seen;
}

// The terminal test runs once per store.
INSTANTIATE_TEST_SUITE_P(Stores, SiteBookOnTheTerminal, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

// A book an earlier release made (schema 1) is brought up to this one at its
// first use: counts, latest and last seen filled in, and names that now fold
// to one all kept and reachable.
class SiteBookMigration : public SiteBookTest {
protected:
    // Runs sql on the book directly, as the earlier release did.
    void Direct(const std::string& sql)
    {
        // For SQLite, book_ is a file path; its folder may not exist yet, and sqlite3_open creates
        // the file.
        if (TheStore() == Store::Sqlite) {
            sqlite3* db = nullptr;
            fs::create_directories(fs::path(book_).parent_path());
            ASSERT_EQ(sqlite3_open(book_.c_str(), &db), SQLITE_OK);
            // sqlite3_exec runs every statement in the string in order and stops at the first
            // error, whose message is printed.
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
            return;
        }
        // For Postgres, book_ is used as the connection string.
        PGconn* connection = PQconnectdb(book_.c_str());
        // PQexec runs all the statements and returns the status of the last one, an INSERT, so
        // COMMAND_OK is expected.
        PGresult* result = PQexec(connection, sql.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
    }
};

// The book is built by hand in the first schema, and the first CLI call must bring it up to date:
// counts, latest and seen are derived from the snapshot rows, and three names that fold alike stay
// separate.
TEST_P(SiteBookMigration, ABookOfTheFirstSchemaIsBroughtUp)
{
    const bool sqlite = TheStore() == Store::Sqlite;
    // The config text is placed in a quoted SQL literal and turned into bytes, using CAST AS BLOB
    // on SQLite and convert_to with UTF8 on Postgres, so the stored config is kConfig's bytes.
    const std::string blob = sqlite ? "CAST('" + std::string(kConfig) + "' AS BLOB)"
                                    : "convert_to('" + std::string(kConfig) + "', 'UTF8')";
    const std::string other = sqlite ? "CAST('" + std::string(kOther) + "' AS BLOB)"
                                     : "convert_to('" + std::string(kOther) + "', 'UTF8')";
    Direct(std::string(sqlite ? "PRAGMA application_id = 1515542095; " : "") +
           "CREATE TABLE zuvo_sites (id " +
           (sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY") +
           ", name TEXT NOT NULL UNIQUE, address TEXT NOT NULL, note TEXT NOT NULL, created TEXT NOT NULL); "
           "CREATE TABLE zuvo_snapshots (site_id BIGINT NOT NULL REFERENCES zuvo_sites(id), "
           "number INTEGER NOT NULL, taken TEXT NOT NULL, user_name TEXT NOT NULL, kind TEXT NOT NULL, "
           "version TEXT NOT NULL, config " + (sqlite ? "BLOB" : "BYTEA") +
           " NOT NULL, UNIQUE (site_id, number)); "
           "CREATE TABLE zuvo_schema (version INTEGER NOT NULL); INSERT INTO zuvo_schema VALUES (1); "
           "INSERT INTO zuvo_sites (name, address, note, created) VALUES "
           "('lead', 'Old Road 1', '', '2024-01-01T00:00:00Z'), (' lead', '', '', '2024-01-02T00:00:00Z'), "
           "('LEAD ', '', '', '2024-01-03T00:00:00Z'), ('M\xC3\xBCller', '', '', '2024-01-04T00:00:00Z'); "
           "INSERT INTO zuvo_snapshots SELECT id, 1, '2024-02-01T10:00:00Z', 'tech', 'read', '1.3 / 2.0', " + blob +
           " FROM zuvo_sites WHERE name = 'lead'; "
           "INSERT INTO zuvo_snapshots SELECT id, 2, '2024-03-01T10:00:00Z', 'boss', 'write', '1.3 / 2.0', " +
           other + " FROM zuvo_sites WHERE name = 'lead';");

    // This is the first CLI use of the book, and the expectations below hold only if the upgrade
    // happens then.
    const Result list = Cli({"site", "list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("\"name\": \"lead\", \"address\": \"Old Road 1\""), std::string::npos) << list.out;
    // The count is 2, and both latest and seen come from snapshot 2 (its time, user "boss"), not
    // from snapshot 1.
    EXPECT_NE(list.out.find("\"snapshots\": 2, \"latest\": \"2024-03-01T10:00:00Z\", \"seen\": "
                            "{\"time\": \"2024-03-01T10:00:00Z\", \"user\": \"boss\""),
              std::string::npos)
        << list.out;
    // The names with leading or trailing spaces that were already stored are kept as stored, not
    // trimmed or merged.
    EXPECT_NE(list.out.find("\"name\": \" lead\""), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\"name\": \"LEAD \""), std::string::npos) << list.out;
    // Typed as stored, each is itself; typed otherwise, the first of them.
    EXPECT_EQ(Numbers("lead"), (std::vector<int>{1, 2}));
    // An exact stored name reaches its own site, and ' lead' has no snapshots, so the list is
    // empty.
    EXPECT_EQ(Numbers(" lead"), (std::vector<int>{}));
    EXPECT_EQ(Cli({"site", "history", "LEAD "}).status, 0);
    // "Lead" matches no stored name exactly, so it resolves to the first of the folded three,
    // 'lead', with snapshots 1 and 2.
    EXPECT_EQ(Numbers("Lead"), (std::vector<int>{1, 2}));
    // The list line starts with the name; "Müller" is seven bytes in UTF-8 (ü takes two), so the
    // search "muller" must find it first.
    EXPECT_EQ(Cli({"site", "list", "muller"}).out.substr(0, 7), "M\xC3\xBCller");
    // lead@1 names snapshot 1 of 'lead', and its bytes must come back exactly as inserted.
    EXPECT_EQ(Cli({"site", "show", "lead@1"}).out, kConfig);
    // Numbers go on; the fold keeps new names apart from all three.
    ASSERT_EQ(Cli({"site", "import", "lead", File("a.zuvo", kConfig)}).status, 0);
    // Numbering continues from the highest migrated number, giving 3.
    EXPECT_EQ(Numbers("lead"), (std::vector<int>{1, 2, 3}));
    // A new name that folds onto an existing one is refused with status 2, while a name that
    // differs after folding, such as "Lead two", is accepted.
    EXPECT_EQ(Cli({"site", "add", "Lead"}).status, 2);
    EXPECT_EQ(Cli({"site", "add", "Lead two"}).status, 0);
}

// Each store gets its own migration test.
INSTANTIATE_TEST_SUITE_P(Stores, SiteBookMigration, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

}  // namespace
