// Binding the communication module, connecting and disconnecting with the
// real module, with modules that lack an operation, and the log file itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "ConfiguratorTestPeer.h"
#include "ChainSupport.h"
#include "ScriptedHost.h"
#include "core/Configurator.h"
#include "text/TextCodec.h"
#include "protocol/Messages.h"
#include "sim/Receiver.h"

namespace zuvo::test {
namespace {


// Binary mode returns CRLF line ends and single bytes exactly as stored; a file that cannot be
// opened yields an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(LinkModuleBinding, FindsEveryOperationOfTheModuleBesideTheProgram)
{
    // The module is built next to the test program. ExecutableDir ends in a slash, so kFileName
    // can be appended directly.
    const std::string dir = LinkModule::ExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    LinkModule module;
    Status loaded = module.Load(dir + LinkModule::kFileName);
    ASSERT_TRUE(loaded.Ok()) << loaded.text;
    const auto& ops = module.Ops();
    EXPECT_TRUE(ops.ConfigParams && ops.WaitForConnect && ops.GetErrorString && ops.ClearBuffers &&
                ops.SendBuffer && ops.IsBufferNotEmpty && ops.ReadBuffer && ops.Disconnection &&
                ops.WaitForData);
    // Unload clears the operation pointers, not just the loaded flag.
    module.Unload();
    EXPECT_FALSE(module.Loaded());
    EXPECT_EQ(module.Ops().SendBuffer, nullptr);

    // A module that lacks an operation still loads; the missing operation stays null while the
    // others resolve.
    loaded = module.Load(dir + "libLinkPortNoSend.so");
    ASSERT_TRUE(loaded.Ok()) << loaded.text;
    EXPECT_EQ(module.Ops().SendBuffer, nullptr);
    EXPECT_NE(module.Ops().ReadBuffer, nullptr);

    // A failed load returns loader text and leaves the module unloaded, even right after a
    // successful load.
    loaded = module.Load(dir + "no-such-module.so");
    EXPECT_EQ(loaded.outcome, Outcome::Failed);
    EXPECT_FALSE(loaded.text.empty());
    EXPECT_FALSE(module.Loaded());
}

class ConnectionTest : public ::testing::Test {
protected:
    // Builds a fresh Configurator on each call, so one test can try several module files. The
    // previous core is shut down and the host drained before the old core is destroyed. An empty
    // modulePath leaves the choice to the default search, which finds the real module beside the
    // program.
    void Make(const std::string& modulePath)
    {
        if (core) {
            core->Shutdown();
            host.Drain();
            core.reset();
        }
        CoreOptions options;
        options.logPath = dir.File("comm.log");
        options.modulePath = modulePath;
        options.schedule = test::ShortSchedule();
        core = std::make_unique<Configurator>(host, options);
        core->Initialise();
    }
    void TearDown() override
    {
        // Shutdown runs before the core is destroyed, as it does in Make.
        if (core)
            core->Shutdown();
        core.reset();
    }
    bool StartReceiver()
    {
        // A failed receiver start becomes a test failure and a false return, so callers can ASSERT
        // on it; on success the core is pointed at the receiver's port.
        if (const Status started = receiver.Start(); !started.Ok()) {
            ADD_FAILURE() << started.text;
            return false;
        }
        core->SetPort(receiver.PortPath());
        return true;
    }

    ScratchDir dir;
    sim::Receiver receiver;
    // A question nobody scripted is answered No.
    ScriptedHost host{Answer::No};
    std::unique_ptr<Configurator> core;
};

TEST_F(ConnectionTest, MissingOrBrokenModuleFileIsReportedAndNothingStaysLoaded)
{
    struct Case {
        const char* name;
        const char* contents;  // nullptr: no file
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, "Cannot find communication module libLinkPort.so!"},
        // With the loader's own words after it.
        {"not a library", "text", "Cannot open communication module libLinkPort.so!\n"},
    };
    // The message names kFileName, not the path given. For a file that is not a library, the
    // loader's text follows, led by the path and ": "; a missing file gives the message alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".so");
        if (c.contents)
            std::ofstream(path) << c.contents;
        Make(path);
        // Cleared so that only boxes shown by OnConnect are counted.
        host.boxes.clear();
        core->OnConnect();
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text.rfind(c.message, 0), 0u) << host.boxes[0].text;
        if (c.contents) {
            EXPECT_NE(host.boxes[0].text.find(path + ": "), std::string::npos) << host.boxes[0].text;
        } else {
            EXPECT_EQ(host.boxes[0].text, c.message);
        }
        // A failure like any other: its caption and its icon.
        EXPECT_EQ(host.boxes[0].caption, "Error!");
        EXPECT_EQ(host.boxes[0].icon, Icon::Error);
        EXPECT_FALSE(ConfiguratorTestPeer::IsModuleLoaded(*core));
        EXPECT_FALSE(core->IsConnected());
        EXPECT_EQ(core->StatusText(), "\nZUVO not connected...");
        EXPECT_FALSE(host.waitOpen);
    }
}

TEST_F(ConnectionTest, RefusedPortShowsTheModuleTextAndTheNextConnectReleasesTheModule)
{
    // The default search loads the real module, but the port path names no file, so Connect is
    // refused.
    Make("");
    core->SetPort(dir.File("no-such-port"));
    EXPECT_FALSE(ConfiguratorTestPeer::Connect(*core));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Error!");
    EXPECT_EQ(host.boxes[0].icon, Icon::Error);
    EXPECT_FALSE(host.boxes[0].text.empty());
    // A refused port leaves the module loaded but no connection.
    EXPECT_TRUE(ConfiguratorTestPeer::IsModuleLoaded(*core));
    EXPECT_FALSE(ConfiguratorTestPeer::HasConnection(*core));

    ASSERT_TRUE(StartReceiver());
    ASSERT_TRUE(ConfiguratorTestPeer::Connect(*core));
    EXPECT_TRUE(ConfiguratorTestPeer::HasConnection(*core));
    ConfiguratorTestPeer::Disconnect(*core);
    host.Drain();
    EXPECT_FALSE(ConfiguratorTestPeer::IsModuleLoaded(*core));
    EXPECT_FALSE(ConfiguratorTestPeer::HasConnection(*core));
    EXPECT_FALSE(ConfiguratorTestPeer::IsReceiveThreadRunning(*core));
    // The first disconnect line comes from the second Connect, which releases the module the
    // refused attempt left loaded before it connects.
    const std::vector<std::string> expected = {"Communication disconnected...", "Communication connected...",
                                               "Communication disconnected..."};
    EXPECT_EQ(LogTexts(core->Log()), expected);

    // Nothing loaded: nothing to log.
    ConfiguratorTestPeer::Disconnect(*core);
    EXPECT_EQ(LogTexts(core->Log()), expected);
}

TEST_F(ConnectionTest, SendFrameWithoutConnectionFailsSilently)
{
    Make("");
    RFMSG msg{};
    msg.id = msgid::Version;
    EXPECT_FALSE(ConfiguratorTestPeer::SendFrame(*core, msg));
    // 5 is the length of a frame with no data: start, ID, LEN and two CRC bytes.
    EXPECT_FALSE(ConfiguratorTestPeer::SendBytes(*core, EncodeFrame(msg).data(), 5));
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(core->Log().ReadLines().empty());
}

// One module build that lacks an operation, and how far connecting gets with it.
struct PartialModuleCase {
    const char* name;
    const char* file;
    bool connects;
    bool receiving;
    std::uint64_t versionRequestsOnLine;  // as the receiver counts them
};

TEST_F(ConnectionTest, ModulesLackingAnOperation)
{
    const PartialModuleCase cases[] = {
        // No WaitForConnect: Connect fails without a word and keeps the module.
        {"without WaitForConnect", "libLinkPortNoWait.so", false, false, 0},
        // No SendBuffer: every send counts as done, nothing reaches the line.
        {"without SendBuffer", "libLinkPortNoSend.so", true, true, 0},
        // No ReadBuffer: connected, but the receive thread ends at once.
        {"without ReadBuffer", "libLinkPortNoRead.so", true, false, 3},
    };
    // One receiver serves every case; its counters are reset before each connect, so each count
    // belongs to its own case.
    ASSERT_TRUE(receiver.Start().Ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.boxes.clear();
        Make(ModulePath(c.file));
        core->SetPort(receiver.PortPath());
        receiver.ResetCounters();
        core->OnConnect();
        host.Drain();
        EXPECT_EQ(core->IsConnected(), c.connects);
        EXPECT_EQ(ConfiguratorTestPeer::HasConnection(*core), c.connects);
        EXPECT_EQ(ConfiguratorTestPeer::IsReceiveThreadRunning(*core), c.receiving);
        EXPECT_TRUE(ConfiguratorTestPeer::IsModuleLoaded(*core));
        const auto texts = LogTexts(core->Log());
        // Without WaitForConnect there is no box and no log line, and the disconnect below is
        // skipped; the next Make shuts that core down.
        if (!c.connects) {
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_TRUE(texts.empty());
            continue;
        }
        // Three attempts of the version request, then the box; still connected.
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, kCommunicationProblem);
        EXPECT_EQ(host.boxes[0].caption, "ERROR!");
        EXPECT_EQ(host.boxes[0].icon, Icon::Error);
        // Each of the three attempts is logged whether or not the module can send. The receiver's
        // count shows how many reached the line: 0 without SendBuffer, 3 without ReadBuffer.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "[H->R]  0x05  ZUVO version request."), 3);
        EXPECT_EQ(receiver.GetCounters().framesById[msgid::Version], c.versionRequestsOnLine);
        EXPECT_EQ(core->ConfigurationName(), kReadConfigName);
        // A second OnConnect while connected disconnects and unloads the module.
        core->OnConnect();
        EXPECT_FALSE(ConfiguratorTestPeer::IsModuleLoaded(*core));
        EXPECT_FALSE(core->IsConnected());
        host.Drain();
    }
}

TEST(CommLogFile, LinesEndAndConvertAsTheWindowsToolWrites)
{
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"ZUVO initialization done!", "ZUVO initialization done!"},
        {"ZUVO version request", "ZUVO version request."},
        {"Received output configurations: ...", "Received output configurations: ..."},
        {"", "."},
    };
    const std::time_t when = 9 * 3600 + 41 * 60 + 7;  // a whole number of hours off in every zone but a few
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // MakeLine puts a time before the text, checked only by its colons at offsets 2 and 5 and
        // two spaces at 8 and 9. Going by the cases, text ending in '!' or '...' stays as it is,
        // and other text, even empty text, gets a full stop.
        const std::string line = CommLog::MakeLine(c.text, when);
        ASSERT_GE(line.size(), 10u);
        EXPECT_EQ(line.substr(2, 1) + line.substr(5, 1) + line.substr(8, 2), "::  ");
        EXPECT_EQ(line.substr(10), c.line);
    }

    ScratchDir dir;
    const std::string path = dir.File("comm.log");
    std::ofstream(path) << "left over";
    CommLog log;
    // Init deletes the file a previous run left at the path.
    ASSERT_TRUE(log.Init(path));
    EXPECT_FALSE(std::filesystem::exists(path));

    // The UTF-8 é is stored as the single byte 0xE9 and each line ends in CRLF; ReadLines converts
    // back to UTF-8 and drops the line ends.
    ASSERT_TRUE(log.Append("caf\xC3\xA9"));
    ASSERT_TRUE(log.Append("two"));
    EXPECT_EQ(ReadFile(path), "caf\xE9\r\ntwo\r\n");
    EXPECT_EQ(log.ReadLines(), (std::vector<std::string>{"caf\xC3\xA9", "two"}));

    const std::string copy = dir.File("copy.log");
    // The copy is a snapshot: lines appended afterwards reach only the log.
    ASSERT_TRUE(log.CopyTo(copy).Ok());
    ASSERT_TRUE(log.Append("three"));
    EXPECT_EQ(ReadFile(copy), "caf\xE9\r\ntwo\r\n");
    EXPECT_EQ(ReadFile(path), "caf\xE9\r\ntwo\r\nthree\r\n");

    // Closed, the next line starts the file afresh.
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    ASSERT_TRUE(log.Append("after"));
    EXPECT_EQ(ReadFile(path), "after\r\n");

    log.Clear();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Copying into a folder that does not exist fails.
    EXPECT_FALSE(log.CopyTo(dir.File("missing-folder/copy.log")).Ok());
    // A FIFO nobody reads is refused instead of waiting for a reader.
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(log.CopyTo(fifo).Ok());

    CommLog nowhere;
    // Init's result isn't checked here; the missing folder shows up when Append returns false.
    nowhere.Init(dir.File("missing-folder/comm.log"));
    EXPECT_FALSE(nowhere.Append("lost"));
}

// Two runs with the same log at once: the second neither deletes nor writes
// the first one's file, and each keeps every line of its own.
TEST(CommLogFile, TwoRunsAtOnceEachKeepTheirLines)
{
    ScratchDir dir;
    const std::string path = dir.File("zuvo-cli.log");
    CommLog first;
    first.Init(path);
    ASSERT_TRUE(first.Append("first 1"));

    CommLog second;
    second.Init(path);  // would delete the first one's file
    ASSERT_TRUE(second.Append("second 1"));
    // The second run finds the path in use and writes to a name with -2 before the extension.
    EXPECT_EQ(second.Path(), dir.File("zuvo-cli-2.log"));
    ASSERT_TRUE(first.Append("first 2"));
    second.Close();
    ASSERT_TRUE(second.Append("second 2"));  // after a disconnect: still its own file
    EXPECT_EQ(ReadFile(path), "first 1\r\nfirst 2\r\n");
    // Reopening after Close truncates the second run's own file, so only its later line remains.
    EXPECT_EQ(ReadFile(second.Path()), "second 2\r\n");
    EXPECT_EQ(first.ReadLines(), (std::vector<std::string>{"first 1", "first 2"}));

    // A later run deletes what runs before it left, not what one still writes.
    first.Close();
    // Once the first run has closed, the plain path is free: Init deletes the leftover file and
    // uses that path.
    CommLog third;
    third.Init(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(third.Append("third"));
    EXPECT_EQ(third.Path(), path);
}

TEST(CommLogFile, TheLogOfASessionThatDidNotEndCleanlyIsKeptBesideTheNext)
{
    ScratchDir dir;
    const std::string path = dir.File("zuvo-config.log");
    // A run that dies without ending its session (as a crash or a kill does).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The log is allocated and never deleted, and _exit skips destructors, so its session
        // never ends and the marker stays on disk.
        auto* log = new CommLog;
        log->Init(path);
        log->Append("the crashed run");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(CommLog::SessionMarker(path)));

    {
        CommLog next;
        next.Init(path);
        // The next run moves the unfinished log to path + ".1" instead of deleting it.
        EXPECT_EQ(next.KeptPath(), path + ".1");
        EXPECT_EQ(ReadFile(path + ".1"), "the crashed run\r\n");
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_TRUE(next.Append("a clean run"));
        next.Close();
        // EndSession after Close removes the marker, so a later Init treats the log as finished.
        next.EndSession();
        EXPECT_FALSE(std::filesystem::exists(CommLog::SessionMarker(path)));
    }
    // After a clean end the log goes as before; the kept one stays.
    CommLog third;
    third.Init(path);
    // With no marker, the log is deleted as usual and the earlier kept copy is left alone.
    EXPECT_TRUE(third.KeptPath().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadFile(path + ".1"), "the crashed run\r\n");
}

TEST(CommLogFile, DefaultPathLiesInTheStateFolder)
{
    ScratchDir dir;
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    // XDG_STATE_HOME is restored before any expectation, so a failing check cannot leak the
    // scratch value into later tests. DefaultPath gives <state>/<name>/<name>.log and creates the
    // folder.
    setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    const std::string path = CommLog::DefaultPath("zuvo-test");
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(path, dir.Path() + "/zuvo-test/zuvo-test.log");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/zuvo-test"));
}

TEST_F(ConnectionTest, UnwritableLogFileIsReportedPerLineOnTheWindowThread)
{
    CoreOptions options;
    options.logPath = dir.File("missing-folder/comm.log");
    options.schedule = test::ShortSchedule();
    // Built by hand instead of through Make, so the log path can point into a folder that does not
    // exist.
    core = std::make_unique<Configurator>(host, options);
    core->Initialise();
    ASSERT_TRUE(StartReceiver());
    ASSERT_TRUE(ConfiguratorTestPeer::Connect(*core));
    // The receive thread's lines report through the window thread as well.
    RFMSG version{};
    version.id = msgid::Version;
    ASSERT_TRUE(ConfiguratorTestPeer::SendFrame(*core, version));
    // Pumps until the core has no queued messages and at least four lines have been shown, with
    // 5000 as the limit given to PumpUntil.
    ASSERT_TRUE(host.PumpUntil([&] { return ConfiguratorTestPeer::QueuedMessages(*core) == 0 && host.shownLines.size() >= 4; }, 5000));
    host.Drain();
    // Each entry in shownLines, including those from the receive thread, came with exactly one
    // such box.
    EXPECT_EQ(host.CountBoxes("Cannot open LOG file for saving!"), host.shownLines.size());
    for (const auto& box : host.boxes) {
        EXPECT_EQ(box.caption, "Error!");
        EXPECT_EQ(box.icon, Icon::Error);
    }
}

}  // namespace
}  // namespace zuvo::test
