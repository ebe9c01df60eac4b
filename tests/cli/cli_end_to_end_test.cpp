// zuvo-cli driven as a script would, against the zuvo-sim program over a
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/file.h>

#include "CliProcess.h"
#include "KeptFiles.h"
#include "ScratchDir.h"
#include "PseudoTerminal.h"

namespace {

namespace fs = std::filesystem;

using namespace zuvo::test;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("zuvo-cli-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void WriteFile(const std::string& name, const std::string& text) const { WriteBytes(Path(name), text); }
    std::string ReadFile(const std::string& name) const { return ReadBytes(Path(name)); }

    fs::path dir_;
};

const char* const kConfig =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n"
    "R3=0,Toggle,12 sec,250 min\r\n";

TEST_F(CliTest, ReadWritesWhatTheReceiverHolds)
{
    WriteFile("start.zuvo", kConfig);
    SimProcess sim({"--config", Path("start.zuvo")});
    ASSERT_FALSE(sim.Port().empty());

    const Result read = RunCli({"read", "--port", sim.Port(), "--out", Path("read.zuvo")});
    ASSERT_EQ(read.status, 0) << read.err;
    // Standard error says what came from where, counted from the value read.
    EXPECT_NE(read.err.find("read from " + sim.Port() + " (ZUVO ver. "), std::string::npos) << read.err;
    EXPECT_NE(read.err.find("): 2 devices in 180 places, 2 of 5 outputs in a relay mode\n"), std::string::npos)
        << read.err;
    const Result show = RunCli({"show", Path("read.zuvo"), "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find(R"(["001","4A12F0","1","0","1","0","0","0","0","1"])"), std::string::npos);
    EXPECT_NE(show.out.find(R"(["002","612A4F.2","1","0","0","0","1","0","0","0"])"), std::string::npos);
    EXPECT_NE(show.out.find(R"(["003","000000","0","1","0","0","0","0","0","0"])"), std::string::npos);
    EXPECT_NE(show.out.find(R"(["Relay Mode","Open/Close","Not Active","Toggle","Not Active","Not Active"])"),
              std::string::npos);
    EXPECT_NE(show.out.find(R"(["Momentary Time","5 sec","250 sec","12 sec","250 sec","250 sec"])"),
              std::string::npos);

    // Without --out the same file goes to standard output.
    const Result toStdout = RunCli({"read", "--port", sim.Port()});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, ReadFile("read.zuvo"));
}

TEST_F(CliTest, WriteStoresTheFileInTheReceiver)
{
    WriteFile("new.zuvo", std::string(kConfig) + "[Device Descriptions]\r\n001=Kitchen\r\n");
    SimProcess sim({"--state", Path("state.zuvo")});
    const Result write = RunCli({"write", "--port", sim.Port(), Path("new.zuvo")});
    ASSERT_EQ(write.status, 0) << write.err;

    const Result fromReceiver = RunCli({"show", Path("state.zuvo"), "--json"});
    ASSERT_EQ(fromReceiver.status, 0) << fromReceiver.err;
    // What the receiver stores reads back as the file's tables; an empty place
    // comes back with "None" marked, as every read-out shows it.
    for (const char* row : {R"(["001","4A12F0","1","0","1","0","0","0","0","1"])",
                            R"(["002","612A4F.2","1","0","0","0","1","0","0","0"])",
                            R"(["180","000000","0","1","0","0","0","0","0","0"])",
                            R"(["Normally Open","1","0","0","0","0"])",
                            R"(["Relay Mode","Open/Close","Not Active","Toggle","Not Active","Not Active"])",
                            R"(["Momentary Time","5 sec","250 sec","12 sec","250 sec","250 sec"])",
                            R"(["Supervision Time","60 min","250 min","250 min","250 min","250 min"])"})
        EXPECT_NE(fromReceiver.out.find(row), std::string::npos) << row;
    const Result fromFile = RunCli({"show", Path("new.zuvo"), "--json"});
    EXPECT_NE(fromFile.out.find(R"("1": "Kitchen")"), std::string::npos);
}

TEST_F(CliTest, LearnTakesTheNextDeviceAndSendsTheCompactedTable)
{
    WriteFile("start.zuvo", kConfig);
    SimProcess sim({"--config", Path("start.zuvo"), "--state", Path("state.zuvo")});
    std::atomic<bool> done{false};
    // Device messages before learning starts change nothing, so keep sending.
    std::thread radio([&] {
        while (!done) {
            sim.Command("device 31ABCD 03");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const Result learn = RunCli({"learn", "--port", sim.Port(), "--place", "9", "--timeout", "30", "--out",
                              Path("learned.zuvo")});
    done = true;
    radio.join();
    ASSERT_EQ(learn.status, 0) << learn.err;
    // Places 1 and 2 hold devices, so place 9 moves up to 3.
    EXPECT_EQ(learn.out, "learned 31ABCD at place 3\n");
    const Result show = RunCli({"show", Path("state.zuvo"), "--json"});
    EXPECT_NE(show.out.find(R"(["003","31ABCD","1","1","0","0","0","0","0","0"])"), std::string::npos);
    EXPECT_NE(ReadFile("learned.zuvo").find("003=31ABCD,1,"), std::string::npos);
}

// ZUVO_ANSWER_WAIT makes the waits for the receiver's answers longer: a
// receiver whose replies come 2.5 s late is read with ten times the usual
// waits and is not with the usual ones. A value out of range is refused.
TEST_F(CliTest, AnswerWaitsGrowWithTheVariable)
{
    SimProcess late({"--delay", "2500"});
    const struct {
        const char* factor;
        int status;
    } cases[] = {{"1", 1}, {"10", 0}, {"0", 2}, {"21", 2}, {"x", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        setenv("ZUVO_ANSWER_WAIT", c.factor, 1);
        const Result read = RunCli({"read", "--port", late.Port()});
        EXPECT_EQ(read.status, c.status) << read.err;
        if (c.status == 2) {
            EXPECT_NE(read.err.find("ZUVO_ANSWER_WAIT must be a number from 1 to 20"), std::string::npos) << read.err;
        }
    }
    unsetenv("ZUVO_ANSWER_WAIT");
}

TEST_F(CliTest, ExitStatusTellsWhatWentWrong)
{
    WriteFile("good.zuvo", kConfig);
    const Result missingPort = RunCli({"read", "--port", Path("no-such-port")});
    EXPECT_EQ(missingPort.status, 1);
    EXPECT_NE(missingPort.err.find("no-such-port"), std::string::npos) << missingPort.err;

    {
        SimProcess silent({"--silent"});
        const Result noAnswer = RunCli({"read", "--port", silent.Port()});
        EXPECT_EQ(noAnswer.status, 1);
        EXPECT_NE(noAnswer.err.find("Communication problem!"), std::string::npos) << noAnswer.err;
    }

    EXPECT_EQ(RunCli({"show", Path("missing.zuvo")}).status, 2);
    EXPECT_EQ(RunCli({"write", "--port", "ttyS0", Path("missing.zuvo")}).status, 2);
    EXPECT_EQ(RunCli({"show", dir_.string()}).status, 2);
    EXPECT_EQ(RunCli({"learn", "--port", "ttyS0", "--place", "181"}).status, 2);
    EXPECT_EQ(RunCli({"read"}).status, 2);
    EXPECT_EQ(RunCli({"frobnicate"}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--log", Path("no-folder/comm.log")}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--out", Path("no-folder/x.zuvo")}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--out", ""}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--out="}).status, 2);

    // A file with no device or output line would empty the receiver: refused before connecting.
    WriteFile("notes.txt", "[Shopping]\r\nmilk=2\r\n");
    const Result notConfig = RunCli({"write", "--port", Path("no-such-port"), Path("notes.txt")});
    EXPECT_EQ(notConfig.status, 2);
    EXPECT_NE(notConfig.err.find("is not a configuration file"), std::string::npos) << notConfig.err;

    // --module names the only module tried: a wrong one is a line problem, with the usual box text.
    for (const char* command : {"read", "find"}) {
        const Result noModule = RunCli({command, "--simulate", "--module", Path("no-such-module.so")});
        EXPECT_EQ(noModule.status, 1) << command;
        EXPECT_NE(noModule.err.find(command == std::string("read") ? "Cannot find communication module"
                                                                    : Path("no-such-module.so")),
                  std::string::npos)
            << noModule.err;
    }
    const Result named = RunCli({"read", "--simulate", "--module", (BinDir() / "libLinkPort.so").string()});
    EXPECT_EQ(named.status, 0) << named.err;

    const Result noCommand = RunCli({});
    EXPECT_EQ(noCommand.status, 2);
    EXPECT_TRUE(noCommand.out.empty());
    EXPECT_EQ(std::count(noCommand.err.begin(), noCommand.err.end(), '\n'), 1) << noCommand.err;

    const Result help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("monitor --port PORT"), std::string::npos);
}

// A configuration file reaches the command whole from wherever it comes,
// and is read once: a pipe gives its bytes only to the first reader.
TEST_F(CliTest, ConfigurationFilesAreReadOnceFromAnySource)
{
    SimProcess sim({"--state", Path("state.zuvo")});
    const Result piped = RunCli({"write", "--port", sim.Port(), "/dev/stdin"}, Input(kConfig));
    ASSERT_EQ(piped.status, 0) << piped.err;
    const Result stored = RunCli({"show", Path("state.zuvo"), "--json"});
    EXPECT_NE(stored.out.find(R"(["001","4A12F0","1","0","1","0","0","0","0","1"])"), std::string::npos)
        << stored.out;

    for (const char* source : {"/dev/stdin", "-"}) {
        const Result show = RunCli({"show", source, "--json"}, Input(kConfig));
        EXPECT_EQ(show.status, 0) << source << ": " << show.err;
        EXPECT_NE(show.out.find(R"(["002","612A4F.2","1","0","0","0","1","0","0","0"])"), std::string::npos)
            << source;
    }
}

struct RefusedInput {
    const char* name;
    std::string path;
    const char* reason;  // in the error line
};

// Files that are no configuration, or no file at all, are refused before a
// receiver is touched; nothing blocks and nothing runs out of memory.
TEST_F(CliTest, WhatIsNoConfigurationIsRefusedQuickly)
{
    WriteFile("empty.zuvo", "");
    const char junk[] = "\x00\x01\xFE\x7F binary\x00\x00";
    WriteFile("junk.zuvo", std::string(junk, sizeof junk - 1));
    std::string utf16;
    for (char c : std::string(kConfig))
        utf16 += std::string{c, '\0'};
    WriteFile("utf16-no-mark.zuvo", utf16);
    {
        std::ofstream big(Path("big.zuvo"), std::ios::binary);
        big << kConfig;
        big.seekp(17 << 20);
        big << "x";
    }
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const RefusedInput cases[] = {
        {"empty file", Path("empty.zuvo"), "not a configuration file"},
        {"binary junk", Path("junk.zuvo"), "not a configuration file"},
        {"UTF-16 without byte-order mark", Path("utf16-no-mark.zuvo"), "not a configuration file"},
        {"FIFO nobody writes to", Path("fifo"), "not a configuration file"},
        {"endless device", "/dev/zero", "not a file or a pipe"},
        {"over the size bound", Path("big.zuvo"), "larger than 16 MiB"},
        {"folder", dir_.string(), "Is a directory"},
    };
    for (const RefusedInput& c : cases) {
        for (const char* command : {"show", "write"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            std::vector<std::string> args{command};
            if (std::string(command) == "write")
                args.insert(args.end(), {"--port", Path("no-such-port")});
            args.push_back(c.path);
            const Result result = RunCli(args, Timeout(10000));
            EXPECT_EQ(result.status, 2) << result.err;
            EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
            EXPECT_TRUE(result.out.empty());
        }
    }
}

// A relay mode the receiver has no code for is refused, not sent as "Not Active".
TEST_F(CliTest, WriteRefusesAnUnknownRelayMode)
{
    WriteFile("lower.zuvo", "[Relays]\r\nR2=1,toggle,5 sec,60 min\r\n");
    // Refused before any port is opened (this one would fail with 1).
    const Result write = RunCli({"write", "--port", Path("no-such-port"), Path("lower.zuvo")});
    EXPECT_EQ(write.status, 2);
    EXPECT_NE(write.err.find("output R2 has the relay mode \"toggle\""), std::string::npos) << write.err;
}

struct OutCase {
    const char* name;
    std::string out;
    int status;
};

// Saved files and logs are written only where they belong: never over a
// device, a FIFO or a link's place, never by replacing what is there.
TEST_F(CliTest, OutputsAreWrittenOnlyWhereTheyBelong)
{
    SimProcess sim({});
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink(Path("nowhere.zuvo"), Path("dangling.zuvo"));
    fs::create_symlink(Path("loop-b"), Path("loop-a"));
    fs::create_symlink(Path("loop-a"), Path("loop-b"));
    WriteFile("target.zuvo", "");
    fs::create_symlink(Path("target.zuvo"), Path("link.zuvo"));

    const OutCase outs[] = {
        {"FIFO", Path("fifo"), 2},
        {"device", "/dev/null", 2},
        {"dangling link", Path("dangling.zuvo"), 2},
        {"loop of links", Path("loop-a"), 2},
        {"link to a regular file", Path("link.zuvo"), 0},
    };
    for (const OutCase& c : outs) {
        SCOPED_TRACE(c.name);
        const Result read = RunCli({"read", "--port", sim.Port(), "--out", c.out}, Timeout(15000));
        EXPECT_EQ(read.status, c.status) << read.err;
    }
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(fs::exists(Path("nowhere.zuvo")));
    EXPECT_TRUE(fs::is_symlink(Path("link.zuvo")));
    EXPECT_NE(ReadFile("target.zuvo").find("001="), std::string::npos);

    const Result dash = RunCli({"read", "--port", sim.Port(), "--out", "-"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_NE(dash.out.find("[Devices]"), std::string::npos);

    // Logs: a device is written in place, a FIFO nobody reads is refused at
    // once, a link keeps pointing at its file, a full device fails the run.
    const Result toNull = RunCli({"read", "--port", sim.Port(), "--log", "/dev/null"});
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    const Result toFifo = RunCli({"read", "--port", sim.Port(), "--log", Path("fifo")}, Timeout(15000));
    EXPECT_EQ(toFifo.status, 2) << toFifo.err;
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    WriteFile("comm.log", "");
    fs::create_symlink(Path("comm.log"), Path("comm-link.log"));
    const Result toLink = RunCli({"read", "--port", sim.Port(), "--log", Path("comm-link.log")});
    EXPECT_EQ(toLink.status, 0) << toLink.err;
    EXPECT_TRUE(fs::is_symlink(Path("comm-link.log")));
    EXPECT_NE(ReadFile("comm.log").find("Communication connected"), std::string::npos);
    EXPECT_EQ(RunCli({"read", "--port", sim.Port(), "--log", Path("dangling.zuvo")}).status, 2);
    const Result full = RunCli({"read", "--port", sim.Port(), "--log", "/dev/full"});
    EXPECT_EQ(full.status, 2) << full.err;

    // A log FIFO with a reader gets the lines as a stream.
    std::string streamed;
    // The reader is there before the log opens: a read end opened without
    // waiting for a writer, then read as usual.
    const int fifo = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(fcntl(fifo, F_SETFL, fcntl(fifo, F_GETFL) & ~O_NONBLOCK), 0);
    std::thread reader([&] {
        streamed = ReadAll(fifo, 15000);
        close(fifo);
    });
    const Result toReader = RunCli({"read", "--port", sim.Port(), "--log", Path("fifo")});
    reader.join();
    EXPECT_EQ(toReader.status, 0) << toReader.err;
    EXPECT_NE(streamed.find("Communication connected"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
}

// What cannot be printed is a failure.
TEST_F(CliTest, OutputThatCannotBeWrittenFailsTheRun)
{
    WriteFile("good.zuvo", kConfig);
    SimProcess silent({"--silent"});
    const std::vector<std::string> runs[] = {
        {"show", Path("good.zuvo")},
        {"show", Path("good.zuvo"), "--json"},
        // Long enough for the read-out before it, also in a sanitizer build.
        {"monitor", "--simulate", "--seconds", "5"},
        // Also when the receiver never answers: both faults are told.
        {"monitor", "--port", silent.Port(), "--seconds", "5"},
        {"read", "--simulate"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Result run = RunCli(args, StdoutTo("/dev/full"));
        EXPECT_EQ(run.status, 2) << run.err;
    }
}

// Read-out saved over a kept file: descriptions of places that still hold
// the same device stay, the others go and are counted.
TEST_F(CliTest, ReadOverAFileKeepsTheDescriptionsOfUnchangedPlaces)
{
    WriteFile("start.zuvo", kConfig);
    SimProcess sim({"--config", Path("start.zuvo")});
    WriteFile("site.zuvo",
              "; kept by the installer\r\n"
              "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=7B0001,1,0,0,0,1,0,0,0\r\n"
              "[Device Descriptions]\r\n001=Kitchen door\r\n002=Old smoke detector\r\n");
    const Result read = RunCli({"read", "--port", sim.Port(), "--out", Path("site.zuvo")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.err.find("1 description of " + Path("site.zuvo") + " dropped"), std::string::npos) << read.err;
    const std::string saved = ReadFile("site.zuvo");
    EXPECT_NE(saved.find("001=Kitchen door"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Old smoke detector"), std::string::npos) << saved;
    EXPECT_NE(saved.find("; kept by the installer"), std::string::npos);
}

// A write is read back: a receiver that acknowledges a list but keeps its
// old one makes the write fail and names the places; the log shows the
// read-back as any read-out.
TEST_F(CliTest, WriteReadsBackAndNamesWhatTheReceiverDidNotTake)
{
    WriteFile("new.zuvo", kConfig);
    SimProcess sim({"--ignore-list", "0"});
    const Result write = RunCli({"write", "--port", sim.Port(), "--log", Path("comm.log"), Path("new.zuvo")});
    EXPECT_EQ(write.status, 1) << write.err;
    EXPECT_NE(write.out.find("001\tID\t4A12F0\t000000\n"), std::string::npos) << write.out;
    EXPECT_NE(write.out.find("002\tID\t612A4F.2\t000000\n"), std::string::npos) << write.out;
    EXPECT_NE(write.err.find("does not hold what was sent"), std::string::npos) << write.err;
    const std::string log = ReadFile("comm.log");
    EXPECT_NE(log.find("Reading the receiver's configuration"), std::string::npos) << log;

    const Result unchecked = RunCli({"write", "--port", sim.Port(), "--no-verify", Path("new.zuvo")});
    EXPECT_EQ(unchecked.status, 0) << unchecked.err;

    SimProcess good({});
    const Result verified = RunCli({"write", "--port", good.Port(), Path("new.zuvo")});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_NE(verified.err.find("sent and verified"), std::string::npos) << verified.err;
}

struct DiffCase {
    const char* name;
    std::vector<std::string> args;  // after "diff"
    int status;
    std::string out;  // expected standard output
};

// diff compares what the receiver would hold: files whose empty places sit
// elsewhere are the same; descriptions count between two files only.
TEST_F(CliTest, DiffComparesFilesAndTheReceiver)
{
    WriteFile("site.zuvo", std::string(kConfig) + "[Device Descriptions]\r\n001=Kitchen\r\n");
    WriteFile("spread.zuvo",
              "[Devices]\r\n005=4A12F0,1,0,1,0,0,0,0,1\r\n090=612A4F.2,1,0,0,0,1,0,0,0\r\n"
              "[Device Descriptions]\r\n005=Kitchen\r\n"
              "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\nR3=0,Toggle,12 sec,250 min\r\n");
    WriteFile("changed.zuvo",
              "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F.2,0,0,0,0,1,0,0,0\r\n"
              "[Device Descriptions]\r\n001=Back door\r\n"
              "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\nR3=0,Toggle,30 sec,250 min\r\n");
    WriteFile("receiver-state.zuvo", kConfig);
    SimProcess sim({"--config", Path("receiver-state.zuvo")});
    const std::string port = sim.Port();
    const DiffCase cases[] = {
        {"files the same after the compaction", {Path("site.zuvo"), Path("spread.zuvo")}, 0, ""},
        {"files that differ",
         {Path("site.zuvo"), Path("changed.zuvo")},
         1,
         "001\tDescription\tKitchen\tBack door\n002\tActive\t1\t0\nR3\tMomentary Time\t12 sec\t30 sec\n"},
        {"file and receiver the same", {Path("spread.zuvo"), "receiver", "--port", port}, 0, ""},
        {"receiver and a changed file",
         {"receiver", Path("changed.zuvo"), "--port", port},
         1,
         "002\tActive\t1\t0\nR3\tMomentary Time\t12 sec\t30 sec\n"},
        {"a file that cannot be read", {Path("missing.zuvo"), "receiver", "--port", port}, 2, ""},
        {"one configuration only", {Path("site.zuvo")}, 2, ""},
        {"the receiver against itself", {"receiver", "receiver", "--port", port}, 2, ""},
        {"no port for the receiver", {"receiver", Path("site.zuvo"), "--port", Path("no-such-port")}, 2, ""},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"diff"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result diff = RunCli(args);
        EXPECT_EQ(diff.status, c.status) << diff.err;
        EXPECT_EQ(diff.out, c.out);
    }
    const Result json = RunCli({"diff", Path("site.zuvo"), Path("changed.zuvo"), "--json"});
    EXPECT_NE(json.out.find(R"({"where": "002", "field": "Active", "a": "1", "b": "0"})"), std::string::npos)
        << json.out;
}

// A read-out saved over the file the receiver was given merges into it:
// whatever else the file holds, and its encoding, stay byte for byte.
TEST_F(CliTest, ReadOverTheReceiversOwnFileGivesBackItsBytes)
{
    for (const KeptFile& kept : KeptFiles()) {
        if (!kept.receiverHolds)
            continue;
        SCOPED_TRACE(kept.name);
        WriteFile("site.zuvo", kept.bytes);
        SimProcess sim({"--config", Path("site.zuvo")});
        const Result read = RunCli({"read", "--port", sim.Port(), "--out", Path("site.zuvo")});
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(ReadFile("site.zuvo"), kept.bytes);
    }
}

// Two files that hold the same configuration are the same to diff; what
// else differs between them is said on standard error.
TEST_F(CliTest, DiffTellsWhenOnlyWhatAReceiverCannotStoreDiffers)
{
    WriteFile("a.zuvo", KeptPlaces() + KeptRelays());
    WriteFile("b.zuvo", "; by hand\r\n" + KeptPlaces() + KeptRelays("0,Pulse,250 sec,250 min"));
    const Result diff = RunCli({"diff", Path("a.zuvo"), Path("b.zuvo")});
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "");
    EXPECT_NE(diff.err.find("the files differ only in what a receiver does not store"), std::string::npos) << diff.err;
    EXPECT_NE(diff.err.find("R2\tRelay Mode\tNot Active\tPulse\n"), std::string::npos) << diff.err;
    EXPECT_NE(diff.err.find("File\tOther line 1\t\t; by hand\n"), std::string::npos) << diff.err;

    const Result same = RunCli({"diff", Path("a.zuvo"), Path("a.zuvo")});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");
}

// find asks every port at once: the answering one is printed with its
// version, a silent one is not, a held one is named busy and left held.
TEST_F(CliTest, FindNamesThePortWhereTheReceiverAnswers)
{
    SimProcess answering({"--version", "2.7/1.4"});
    SimProcess silent({"--silent"});
    zuvo::test::PseudoTerminal nobody;
    zuvo::test::PseudoTerminal held;
    ASSERT_TRUE(nobody.Ok() && held.Ok());
    const int holder = open(held.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    const Result found = RunCli({"find", "--port", silent.Port(), "--port", answering.Port(), "--port",
                                 nobody.Path(), "--port", held.Path()});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, answering.Port() + "\tZUVO ver. 2.7 / 1.4\n");
    EXPECT_NE(found.err.find(held.Path() + ": busy"), std::string::npos) << found.err;
    EXPECT_NE(found.err.find(silent.Port() + ": no answer"), std::string::npos) << found.err;
    // Still ours: the probe never took it.
    EXPECT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    const Result none = RunCli({"find", "--port", silent.Port(), "--port", held.Path(), "--json"});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_NE(none.out.find("{\"port\": \"" + held.Path() + "\", \"state\": \"busy\""), std::string::npos)
        << none.out;
    close(holder);
}

TEST_F(CliTest, ShowGivesTheZoneListAsCsv)
{
    WriteFile("site.zuvo", std::string(kConfig) + "[Device Descriptions]\r\n001=Küche, Tür \"hinten\"\r\n");
    const Result csv = RunCli({"show", Path("site.zuvo"), "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "Place,Device ID,Description,Active,Output,Supervision\r\n"
              "001,4A12F0,\"Küche, Tür \"\"hinten\"\"\",Yes,R1,Yes\r\n"
              "002,612A4F.2,,Yes,R3,No\r\n");
    EXPECT_EQ(RunCli({"show", Path("site.zuvo"), "--csv", "--json"}).status, 2);
}

// A receiver that goes away ends a waiting command with the reason, not a hang.
TEST_F(CliTest, MonitorEndsWhenTheLineGoesAway)
{
    SimProcess sim({});
    Result monitor;
    std::thread run(
        [&] { monitor = RunCli({"monitor", "--port", sim.Port(), "--log", Path("comm.log")}, Timeout(60000)); });
    // Past the read-out, whatever the machine's load.
    EXPECT_TRUE(WaitForText(Path("comm.log"), "Received output configurations: ", 50000));
    sim.Kill();
    run.join();
    EXPECT_EQ(monitor.status, 1) << monitor.err;
    EXPECT_NE(monitor.err.find("The connection to the receiver was lost."), std::string::npos) << monitor.err;
}

// --- At the edges: streams, signals, logs, files, outputs --------------------------

struct ClosedStreamCase {
    const char* name;
    int closed;                     // the standard descriptor the program starts without
    std::vector<std::string> args;  // after the port
    const char* text;               // printed by the run; must never reach the line
};

// A closed standard descriptor is the lowest free one: the port would be
// opened as it and get what the program prints.
TEST_F(CliTest, ClosedStandardStreamsNeverBecomeThePort)
{
    const ClosedStreamCase cases[] = {
        {"output closed", 1, {"--seconds", "2"}, "Communication connected"},
        {"error closed", 2, {"--seconds", "2"}, "Communication problem"},
    };
    for (const ClosedStreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        zuvo::test::PseudoTerminal line;  // nothing answers on it
        ASSERT_TRUE(line.Ok());
        std::vector<std::string> args{"monitor", "--port", line.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOptions options;
        options.closed = {c.closed};
        options.timeoutMs = 20000;
        std::string onLine;
        std::thread listener([&] {
            const auto bytes = line.ReadUntilQuiet(3000, 15000);
            onLine.assign(bytes.begin(), bytes.end());
        });
        const Result run = RunCli(args, options);
        listener.join();
        EXPECT_EQ(onLine.find(c.text), std::string::npos) << onLine;
        EXPECT_NE(onLine.find('\x05'), std::string::npos) << "the version request went out";
    }
}

struct SignalCase {
    const char* name;
    int signal;
};

// A signal during a write: the lists under way and the rest go out, then the
// run ends with 128 + the signal and says what the receiver answered, no
// more: nothing was read back.
TEST_F(CliTest, SignalDuringAWriteLetsTheSendFinish)
{
    WriteFile("new.zuvo", kConfig);
    for (const SignalCase& c : {SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("state.zuvo"));
        std::filesystem::remove(Path("comm.log"));
        // List 2 is acknowledged and not kept: the run must not claim the file.
        SimProcess sim({"--state", Path("state.zuvo"), "--ignore-list", "1"});
        Child child = StartCli({"write", "--port", sim.Port(), "--log", Path("comm.log"), Path("new.zuvo")});
        ASSERT_TRUE(WaitForText(Path("comm.log"), "Send list #1 of devices"));
        kill(child.pid, c.signal);
        const Result write = FinishCli(child);
        EXPECT_EQ(write.status, 128 + c.signal) << write.err;
        EXPECT_NE(write.err.find("every list of the configuration of " + Path("new.zuvo") +
                                 " was acknowledged; not verified"),
                  std::string::npos)
            << write.err;
        EXPECT_EQ(write.err.find("the receiver holds"), std::string::npos) << write.err;
        const Result stored = RunCli({"show", Path("state.zuvo"), "--json"});
        for (const char* row : {R"(["001","4A12F0","1","0","1","0","0","0","0","1"])",
                                R"(["002","612A4F.2","1","0","0","0","1","0","0","0"])",
                                R"(["Relay Mode","Open/Close","Not Active","Toggle","Not Active","Not Active"])"})
            EXPECT_NE(stored.out.find(row), std::string::npos) << row << "\n" << stored.out;
        // The port is free again at once: no lock or line setting is left
        // behind. (A sanitizer build may answer slowly: one more try then.)
        Result read = RunCli({"read", "--port", sim.Port()});
        if (read.status != 0 && read.err.find("in use") == std::string::npos)
            read = RunCli({"read", "--port", sim.Port()});
        EXPECT_EQ(read.status, 0) << read.err;
    }
}

// A second signal does not wait for the send: the run ends at once, after
// releasing the port, and says that the send was cut short.
TEST_F(CliTest, SecondSignalEndsTheSendAtOnce)
{
    WriteFile("new.zuvo", kConfig);
    SimProcess sim({"--state", Path("state.zuvo")});
    Child child = StartCli({"write", "--port", sim.Port(), "--log", Path("comm.log"), Path("new.zuvo")});
    ASSERT_TRUE(WaitForText(Path("comm.log"), "Send list #1 of devices"));
    // Two kinds: two of one kind sent at once may arrive as one.
    kill(child.pid, SIGINT);
    kill(child.pid, SIGTERM);
    const Result write = FinishCli(child);
    // Either may count as the first.
    EXPECT_TRUE(write.status == 130 || write.status == 143) << write.status << "\n" << write.err;
    // How far it got depends on when the second signal came; the outputs go last.
    EXPECT_NE(write.err.find("the send was cut short: device list 1 of the configuration"), std::string::npos)
        << write.err;
    EXPECT_NE(write.err.find("the outputs were not sent; not verified"), std::string::npos) << write.err;
    EXPECT_EQ(write.err.find("the receiver holds"), std::string::npos) << write.err;
    EXPECT_EQ(RunCli({"read", "--port", sim.Port()}).status, 0);
}

// Outside a send a signal disconnects cleanly: the line settings the port
// had are put back, and the run says nothing was sent.
TEST_F(CliTest, SignalOutsideASendReleasesThePort)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the port
        const char* waitFor;            // in the log, before the signal
        int signal;
    };
    const Case cases[] = {
        {"monitor", {}, "Communication connected", SIGTERM},
        {"read-out of learn", {"--place", "3"}, "Communication connected", SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("comm.log"));
        zuvo::test::PseudoTerminal line;
        ASSERT_TRUE(line.Ok());
        // A terminal as a shell leaves it: echo, canonical input, 9600 baud.
        const int slave = open(line.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        termios before{};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        before.c_lflag |= ECHO | ICANON;
        cfsetispeed(&before, B9600);
        cfsetospeed(&before, B9600);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
        std::vector<std::string> args{c.name == std::string("monitor") ? "monitor" : "learn", "--port", line.Path(),
                                      "--log", Path("comm.log")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child child = StartCli(args);
        ASSERT_TRUE(WaitForText(Path("comm.log"), c.waitFor));
        kill(child.pid, c.signal);
        const Result run = FinishCli(child, Timeout(20000));
        EXPECT_EQ(run.status, 128 + c.signal) << run.err;
        EXPECT_NE(run.err.find("nothing was sent to the receiver"), std::string::npos) << run.err;
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
        EXPECT_EQ(cfgetispeed(&after), static_cast<speed_t>(B9600));
        close(slave);
    }
}

// Two runs at once each keep every line of their own; neither deletes the
// other's log.
TEST_F(CliTest, TwoRunsAtOnceKeepTheirOwnLogs)
{
    SimProcess first({"--version", "2.7/1.4"});
    SimProcess second({"--version", "3.1/1.0"});
    const std::string log = Path("zuvo-cli/zuvo-cli.log");
    Child running = StartCli({"monitor", "--port", first.Port(), "--seconds", "4"});
    ASSERT_TRUE(WaitForText(log, "Received output configurations"));
    const Result meanwhile = RunCli({"read", "--port", second.Port(), "--out", Path("read.zuvo")});
    EXPECT_EQ(meanwhile.status, 0) << meanwhile.err;
    const Result done = FinishCli(running);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(meanwhile.err.find(Path("zuvo-cli/zuvo-cli-2.log")), std::string::npos) << meanwhile.err;
    const std::string firstLog = ReadFile("zuvo-cli/zuvo-cli.log");
    const std::string secondLog = ReadFile("zuvo-cli/zuvo-cli-2.log");
    EXPECT_NE(firstLog.find("S/W version 2.7"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Communication disconnected"), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("S/W version 3.1"), std::string::npos) << firstLog;
    EXPECT_NE(secondLog.find("S/W version 3.1"), std::string::npos) << secondLog;
}

struct LogClashCase {
    const char* name;
    std::vector<std::string> args;  // {LOG} stands for the file named
};

// --log naming what the command reads or writes is refused before anything
// is touched: the file is left as it was.
TEST_F(CliTest, LogNamingTheCommandsOwnFileIsRefused)
{
    const LogClashCase cases[] = {
        {"the file written to the receiver", {"write", "--port", "{PORT}", "{LOG}"}},
        {"the file shown", {"show", "{LOG}"}},
        {"a file compared", {"diff", Path("other.zuvo"), "{LOG}"}},
        {"the file saved", {"read", "--port", "{PORT}", "--out", "{LOG}"}},
    };
    WriteFile("other.zuvo", kConfig);
    SimProcess sim({});
    for (const LogClashCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("mine.zuvo", kConfig);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "{LOG}" ? Path("mine.zuvo") : a == "{PORT}" ? sim.Port() : a);
        args.insert(args.end(), {"--log", Path("mine.zuvo")});
        const Result run = RunCli(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("--log"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile("mine.zuvo"), kConfig);
    }
}

// A log that cannot be written stops the run before the receiver is written,
// with one message.
TEST_F(CliTest, UnwritableLogStopsTheRunBeforeTheReceiver)
{
    WriteFile("new.zuvo", kConfig);
    WriteFile("not-a-folder", "");
    struct Case {
        const char* name;
        std::vector<std::string> log;  // options that name or move the log
        const char* stateHome;         // XDG_STATE_HOME, nullptr: the test's
    };
    const Case cases[] = {
        {"a full device", {"--log", "/dev/full"}, nullptr},
        {"a default log under a file", {}, "not-a-folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("state.zuvo"));
        SimProcess sim({"--state", Path("state.zuvo")});
        const std::string stateBefore = ReadFile("state.zuvo");
        if (c.stateHome)
            setenv("XDG_STATE_HOME", Path(c.stateHome).c_str(), 1);
        std::vector<std::string> args{"write", "--port", sim.Port(), Path("new.zuvo")};
        args.insert(args.end(), c.log.begin(), c.log.end());
        const Result run = RunCli(args);
        setenv("XDG_STATE_HOME", dir_.c_str(), 1);
        EXPECT_EQ(run.status, 2) << run.err;
        std::istringstream lines(run.err);
        int aboutTheLog = 0;
        for (std::string line; std::getline(lines, line);)
            aboutTheLog += line.find("log") != std::string::npos || line.find("LOG") != std::string::npos;
        EXPECT_EQ(aboutTheLog, 1) << run.err;
        EXPECT_EQ(ReadFile("state.zuvo"), stateBefore);
    }
}

// A file that holds something else is not rewritten unless --yes says so;
// then it is replaced, not merged into.
TEST_F(CliTest, OutNeverRewritesWhatIsNoConfigurationUnasked)
{
    SimProcess sim({});
    struct Case {
        const char* name;
        std::string contents;
        bool refused;
    };
    const Case cases[] = {
        {"notes.sh", "#!/bin/sh\necho hello\n", true},
        {"blob.bin", std::string("\x7F" "ELF\x00\x01\x02\xFF\xFE", 9) + std::string(3000, '\x90'), true},
        {"empty.zuvo", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.name, c.contents);
        const Result asked = RunCli({"read", "--port", sim.Port(), "--out", Path(c.name)});
        if (c.refused) {
            EXPECT_EQ(asked.status, 2) << asked.err;
            EXPECT_NE(asked.err.find(Path(c.name) + " is not a configuration file"), std::string::npos) << asked.err;
            EXPECT_NE(asked.err.find("--yes"), std::string::npos) << asked.err;
            EXPECT_EQ(ReadFile(c.name), c.contents);
            const Result agreed = RunCli({"read", "--port", sim.Port(), "--out", Path(c.name), "--yes"});
            EXPECT_EQ(agreed.status, 0) << agreed.err;
        } else {
            EXPECT_EQ(asked.status, 0) << asked.err;
        }
        const std::string now = ReadFile(c.name);
        EXPECT_EQ(now.rfind("[Devices]", 0), 0u) << now.substr(0, 40);
    }
}

// Descriptions a spreadsheet would run as formulas start with an apostrophe.
TEST_F(CliTest, CsvCellsNeverStartAFormula)
{
    WriteFile("site.zuvo", std::string(kConfig) +
                               "[Device Descriptions]\r\n"
                               "001==HYPERLINK(\"http://x\",\"y\")\r\n"
                               "002=+cmd|' /C calc'!A0\r\n");
    const Result csv = RunCli({"show", Path("site.zuvo"), "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find("001,4A12F0,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",Yes"), std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find("002,612A4F.2,'+cmd|' /C calc'!A0,Yes"), std::string::npos) << csv.out;
}

// Nothing read from a file reaches the terminal as a control sequence.
TEST_F(CliTest, ControlCharactersAreShownEscaped)
{
    WriteFile("site.zuvo", std::string(kConfig) + "[Device Descriptions]\r\n001=\x1b[2J\x1b]0;owned\x07 door\r\n");
    const Result show = RunCli({"show", Path("site.zuvo")});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out.find('\x1b'), std::string::npos);
    EXPECT_NE(show.out.find("\\x1b[2J\\x1b]0;owned\\x07 door"), std::string::npos) << show.out;
    const Result missing = RunCli({"show", Path("\x1b[31mred.zuvo")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);
    EXPECT_NE(missing.err.find("\\x1b[31mred.zuvo"), std::string::npos) << missing.err;
}

// --module takes a path: a bare name is the file here, never one the library
// path finds; a file others may change is not loaded; the loader says why.
TEST_F(CliTest, ModuleIsTheFileNamedAndOneOthersCannotChange)
{
    fs::create_directories(Path("here"));
    WriteFile("here/libLinkPort.so", "not a library");
    fs::create_directories(Path("shared"));
    fs::copy_file(BinDir() / "libLinkPort.so", Path("shared/libLinkPort.so"));
    fs::permissions(Path("shared/libLinkPort.so"), fs::perms::others_write, fs::perm_options::add);
    fs::create_directories(Path("open"));
    fs::copy_file(BinDir() / "libLinkPort.so", Path("open/libLinkPort.so"));
    fs::permissions(Path("open"), fs::perms::all, fs::perm_options::add);
    setenv("LD_LIBRARY_PATH", BinDir().c_str(), 1);
    struct Case {
        const char* name;
        std::string module;
        const char* reason;
    };
    const Case cases[] = {
        {"bare name", "libLinkPort.so", "./libLinkPort.so"},
        {"file writable by others", Path("shared/libLinkPort.so"), "may be changed by other users"},
        {"folder writable by others", Path("open/libLinkPort.so"), "may be changed by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.cwd = Path("here");
        const Result run = RunCli({"read", "--simulate", "--module", c.module}, options);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("Cannot open communication module"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    unsetenv("LD_LIBRARY_PATH");
}

// find asks adapters and the ports named; the machine's built-in ports only
// with --all. Its JSON stays valid for a port path that is no UTF-8.
TEST_F(CliTest, FindLeavesBuiltInPortsAloneAndStaysValidJson)
{
    const Result found = RunCli({"find", "--simulate", "--json"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out.find("\"ttyS"), std::string::npos) << found.out;
    bool machineHasBuiltIn = false;
    for (const auto& entry : fs::directory_iterator("/sys/class/tty")) {
        const std::string name = entry.path().filename().string();
        std::ifstream type(entry.path() / "type");
        std::string value;
        std::getline(type, value);
        machineHasBuiltIn = machineHasBuiltIn || (name.rfind("ttyS", 0) == 0 && fs::exists(entry.path() / "device") &&
                                                  value != "0");
    }
    if (machineHasBuiltIn) {
        const Result all = RunCli({"find", "--simulate", "--all", "--json"});
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_NE(all.out.find("\"ttyS"), std::string::npos) << all.out;
    }

    const std::string odd = Path("port-\xff\xfe");
    const Result json = RunCli({"find", "--port", odd, "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out.find('\xff'), std::string::npos);
    EXPECT_NE(json.out.find("port-\\\\xff\\\\xfe"), std::string::npos) << json.out;
}

// "--" ends the options; an option's value that is another option is missing.
TEST_F(CliTest, OptionsEndWhereTheyShould)
{
    WriteFile("-odd.zuvo", kConfig);
    RunOptions here;
    here.cwd = dir_.string();
    const Result show = RunCli({"show", "--", "-odd.zuvo", "--json"}, here);
    EXPECT_EQ(show.status, 2) << "after \"--\" \"--json\" is a second FILE";
    const Result shown = RunCli({"show", "--json", "--", "-odd.zuvo"}, here);
    EXPECT_EQ(shown.status, 0) << shown.err;
    const Result monitor = RunCli({"monitor", "--port", "--seconds", "5"});
    EXPECT_EQ(monitor.status, 2);
    EXPECT_NE(monitor.err.find("--port needs a value"), std::string::npos) << monitor.err;
}

// Standard output into a pipe nobody reads: the run still ends after
// --seconds, keeps a bounded backlog and says how many lines it dropped.
TEST_F(CliTest, MonitorEndsOnTimeWhenNobodyReadsItsOutput)
{
    ASSERT_EQ(mkfifo(Path("out").c_str(), 0600), 0);
    const int reader = open(Path("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never reads
    ASSERT_GE(reader, 0);
    SimProcess sim({});
    std::atomic<bool> done{false};
    // About as many device messages as the line carries.
    std::thread radio([&] {
        while (!done) {
            sim.Command("device 31ABCD 03");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    RunOptions options = StdoutTo(Path("out"));
    options.timeoutMs = 30000;
    const Result monitor = RunCli({"monitor", "--port", sim.Port(), "--seconds", "3"}, options);
    done = true;
    radio.join();
    close(reader);
    EXPECT_EQ(monitor.status, 2) << monitor.err;
    EXPECT_NE(monitor.err.find("could not be written"), std::string::npos) << monitor.err;
}

// zuvo-sim: a state file it cannot write fails the start; a signal ends it
// promptly however much is queued.
TEST_F(CliTest, SimulatorFailsOnABadStateAndEndsOnASignal)
{
    Child bad = Spawn({(BinDir() / "zuvo-sim").string(), "--state", dir_.string()});
    close(bad.in);
    int status = 0;
    waitpid(bad.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_NE(ReadAll(bad.err, 5000).find(dir_.string()), std::string::npos);
    close(bad.out);
    close(bad.err);

    Child sim = Spawn({(BinDir() / "zuvo-sim").string()});
    ASSERT_FALSE(ReadLine(sim.out, 10000).empty());
    std::string commands;
    for (int i = 0; i < 3000; ++i)
        commands += "device 31ABCD 03\n";
    ASSERT_EQ(write(sim.in, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // queued, the line full
    kill(sim.pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(sim.pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool ended = WIFEXITED(status) || WIFSIGNALED(status);
    if (!ended) {
        kill(sim.pid, SIGKILL);
        waitpid(sim.pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "zuvo-sim did not end within 10 s of SIGTERM";
    close(sim.in);
    close(sim.out);
    close(sim.err);
}

}  // namespace

namespace {

// Devices at 005 and 010 with descriptions, and R2 in an indication mode
// with the device at 010 assigned to it.
const char* const kGappedConfig =
    "[Devices]\r\n"
    "005=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "010=612A4F.2,1,0,0,1,0,0,0,0\r\n"
    "[Device Descriptions]\r\n005=Front door\r\n010=Garage 4\r\n"
    "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\nR2=0,Tamper,7 sec,9 min\r\n";

TEST_F(CliTest, WriteSucceedsOnlyWhenTheReceiverHoldsTheFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> simOptions;
        int status;
    };
    // Late and repeated replies are the in-process send tests' (StrayReplies):
    // their faults must land inside the line's real pauses.
    const Case cases[] = {
        {"a receiver that answers each request once", {}, 0},
        {"one that refuses every list", {"--refuse-lists"}, 1},
    };
    WriteFile("site.zuvo", kGappedConfig);
    std::string plain = kGappedConfig;
    plain.erase(plain.find("[Device Descriptions]"), plain.find("[Relays]") - plain.find("[Device Descriptions]"));
    WriteFile("plain.zuvo", plain);
    WriteFile("start.zuvo", kConfig);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Path("state.zuvo"));
        std::vector<std::string> options{"--config", Path("start.zuvo"), "--state", Path("state.zuvo")};
        options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
        SimProcess sim(options);
        const Result write = RunCli({"write", "--port", sim.Port(), Path("site.zuvo")});
        EXPECT_EQ(write.status, c.status) << write.err;
        // The moves are told before anything is sent.
        EXPECT_NE(write.err.find("005 -> 001\n010 -> 002\n"), std::string::npos) << write.err;
        // The receiver holds the file (or, refused, what it held before).
        // A receiver keeps no descriptions: compared with the file without them.
        const Result held = RunCli({"diff", fs::exists(Path("state.zuvo")) ? Path("state.zuvo") : Path("start.zuvo"),
                                    c.status == 0 ? Path("plain.zuvo") : Path("start.zuvo")});
        EXPECT_EQ(held.status, 0) << held.out;
        if (c.status == 0) {
            EXPECT_NE(write.err.find("sent and verified"), std::string::npos) << write.err;
            // Read back over the file, the descriptions stay with their devices.
            const Result read = RunCli({"read", "--port", sim.Port(), "--out", Path("site.zuvo")});
            ASSERT_EQ(read.status, 0) << read.err;
            const std::string site = ReadFile("site.zuvo");
            EXPECT_NE(site.find("001=Front door"), std::string::npos) << site;
            EXPECT_NE(site.find("002=Garage 4"), std::string::npos) << site;
            WriteFile("site.zuvo", kGappedConfig);
        } else {
            EXPECT_NE(write.err.find("refused list #1 of devices"), std::string::npos) << write.err;
        }
    }
}

}  // namespace
