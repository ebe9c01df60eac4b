// What zuvo-cli says and how it ends must be what happened: outputs that
// take nothing, receivers that never answer, files it could not write, and
// folders and logs it makes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "PseudoTerminal.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;

using namespace zuvo::test;

const char* const kOneDevice =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n";

// An environment variable set for the length of a scope (unset with nullopt).
class EnvScope {
public:
    EnvScope(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* was = std::getenv(name))
            before_ = was;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvScope()
    {
        if (before_)
            setenv(name_, before_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

class CliTruth : public ::testing::Test {
protected:
    ScratchDir dir;
    EnvScope state{"XDG_STATE_HOME", dir.Path()};
    EnvScope sites{"ZUVO_SITES", dir.File("sites.db")};

    std::string File(const std::string& name, const std::string& text) const
    {
        WriteBytes(dir.File(name), text);
        return dir.File(name);
    }
};

// A command whose output goes nowhere has failed: standard output closed
// (as ">&-" leaves it) or full.
TEST_F(CliTruth, AnOutputThatTakesNothingFailsTheCommand)
{
    const std::string config = File("site.zuvo", kOneDevice);
    ASSERT_EQ(RunCli({"site", "add", "Depot"}).status, 0);
    ASSERT_EQ(RunCli({"site", "import", "Depot", config}).status, 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"read --out -", {"read", "--simulate", "--out", "-"}},
        {"site show --out -", {"site", "show", "Depot", "--out", "-"}},
        {"show --json", {"show", config, "--json"}},
        {"site list", {"site", "list"}},
        {"site history --json", {"site", "history", "Depot", "--json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RunCli(c.args).status, 0) << "the command itself works";
        RunOptions closed;
        closed.closed = {1};
        const Result withClosed = RunCli(c.args, closed);
        EXPECT_EQ(withClosed.status, 2) << withClosed.err;
        EXPECT_NE(withClosed.err.find("cannot write the output"), std::string::npos) << withClosed.err;
        EXPECT_EQ(withClosed.err.find("Success"), std::string::npos) << "a reason that is not one";
        const Result withFull = RunCli(c.args, StdoutTo("/dev/full"));
        EXPECT_EQ(withFull.status, 2) << withFull.err;
    }
    // Standard error alike, for a run that tells something there; one that
    // tells nothing there is not failed by it.
    RunOptions errorClosed;
    errorClosed.closed = {2};
    EXPECT_EQ(RunCli({"show", dir.File("missing.zuvo")}, errorClosed).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--out", dir.File("read.zuvo")}, errorClosed).status, 2);
    EXPECT_EQ(RunCli({"show", config}, errorClosed).status, 0);
}

// A receiver that never said a word is no monitored receiver.
TEST_F(CliTruth, MonitorOfASilentReceiverFails)
{
    PseudoTerminal line;  // nothing answers on it
    ASSERT_TRUE(line.Ok());
    const Result run = RunCli({"monitor", "--port", line.Path(), "--seconds", "1"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("the receiver never answered"), std::string::npos) << run.err;
}

// --out is checked before the line is touched: nothing is learned or read
// for a file that could not be written.
TEST_F(CliTruth, OutIsCheckedBeforeTheReceiverIsTouched)
{
    fs::create_directory(dir.File("locked"));
    fs::permissions(dir.File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string notes = File("notes.txt", "shopping list\n");
    struct Case {
        const char* name;
        std::string out;
        const char* says;
        bool asRoot;  // root may write anywhere: the case holds for it too
    };
    const Case cases[] = {
        {"missing folder", dir.File("no/such/folder/f.zuvo"), "does not exist", true},
        {"folder not writable", dir.File("locked/f.zuvo"), "Permission denied", false},
        {"a file that holds something else", notes, "give --yes", true},
    };
    for (const char* command : {"read", "learn"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + ": " + c.name);
            if (!c.asRoot && geteuid() == 0)
                continue;
            fs::remove(dir.File("comm.log"));
            std::vector<std::string> args{command, "--simulate", "--log", dir.File("comm.log"), "--out", c.out};
            if (command == std::string("learn"))
                args.insert(args.end(), {"--place", "3", "--timeout", "1"});
            const Result run = RunCli(args);
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_EQ(ReadBytes(dir.File("comm.log")).find("Communication connected"), std::string::npos);
        }
    }
    EXPECT_EQ(ReadBytes(notes), "shopping list\n");
    fs::permissions(dir.File("locked"), fs::perms::owner_all);
}

// The default log: no folder is made under a home that is not there, and
// what is made is the user's alone.
TEST_F(CliTruth, TheDefaultLogIsPrivateAndMakesNoHome)
{
    {
        EnvScope noState("XDG_STATE_HOME", std::nullopt);
        EnvScope home("HOME", dir.File("gone"));
        const Result run = RunCli({"read", "--simulate", "--out", dir.File("read.zuvo")});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("cannot write the communication log"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.File("gone")));
        EXPECT_FALSE(fs::exists(dir.File("read.zuvo")));
    }
    EnvScope home("HOME", dir.Path());
    for (const bool viaState : {true, false}) {
        SCOPED_TRACE(viaState ? "XDG_STATE_HOME" : "HOME");
        EnvScope noState("XDG_STATE_HOME", viaState ? std::optional<std::string>(dir.File("state")) : std::nullopt);
        if (viaState)
            fs::create_directory(dir.File("state"));
        const std::string folder = viaState ? dir.File("state/zuvo-cli") : dir.File(".local/state/zuvo-cli");
        const Result run = RunCli({"read", "--simulate", "--out", dir.File("read.zuvo")});
        ASSERT_EQ(run.status, 0) << run.err;
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(stat((folder + "/zuvo-cli.log").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // A log named on the command line is made private too.
    ASSERT_EQ(RunCli({"read", "--simulate", "--log", dir.File("named.log"), "--out", dir.File("read.zuvo")}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(dir.File("named.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A network port that cannot be one is bad usage: the part that is wrong is
// named, and a password in it is never repeated.
TEST_F(CliTruth, NetworkPortErrorsAreUsageErrorsThatNameThePart)
{
    struct Case {
        const char* port;
        const char* says;
    };
    const Case cases[] = {
        {"tcp://installer:s3cret@127.0.0.1:4001", "user name or password"},
        {"rfc2217://:s3cret@[::1]:4001", "user name or password"},
        {"tcp://127.0.0.1", "no port number"},
        {"tcp://127.0.0.1:4001/line", "the port \"4001/line\""},
        {"RFC2217://box:70000", "from 1 to 65535"},
        {"tcp://::1:4001", "in brackets"},
        {"tcp://[::1:4001", "not closed"},
        {"tcp://:4001", "no host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        for (const char* command : {"read", "find"}) {
            const Result run = RunCli({command, "--port", c.port, "--log", dir.File("comm.log")});
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("s3cret"), std::string::npos) << run.out;
        }
    }
}

}  // namespace
