// The receive loop, the queue and the handler of received messages over the
// real module and a pseudo-terminal whose other end the test drives by hand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "ChainSupport.h"
#include "ConfiguratorTestPeer.h"
#include "ScriptedHost.h"
#include "CoreFields.h"
#include "core/Configurator.h"
#include "config/Tables.h"
#include "protocol/Messages.h"

namespace zuvo::test {
namespace {

const std::vector<std::uint8_t> kAck = {0xA5, 0x01, 0x05, 0x06, 0x10};
const std::vector<std::uint8_t> kNak = {0xA5, 0x02, 0x05, 0x0C, 0x10};
const std::string kAckLine = "[H->R]  0x01  Message ID = 01.";
const std::string kNakLine = "[H->R]  0x02  Message ID = 02.";
// A version report the test sends last, to know that everything before it
// was handled. Nothing waits for it, so it changes nothing.
const std::vector<std::uint8_t> kMarker = Frame(msgid::Version, {8, 9, 6, 7});
const std::string kMarkerLine = "[R->H]  0x05  ZUVO S/W version 9.8, H/W version 7.6.";

std::vector<std::uint8_t> DeviceList(std::uint8_t list, const std::vector<std::pair<int, std::uint32_t>>& entries)
{
    std::vector<std::uint8_t> data(kDeviceListDataLen, 0);
    data[0] = list;
    for (const auto& [k, value] : entries)
        WriteDeviceEntryValue(value, &data[static_cast<std::size_t>(1 + 4 * k)]);
    return Frame(msgid::DeviceList, data);
}

class ReceiveLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(line.Ok());
        core = StartedCore(host, dir, line.Path());
        ASSERT_TRUE(ConfiguratorTestPeer::Connect(*core)) << (host.boxes.empty() ? "" : host.boxes.back().text);
        host.Drain();
        statusBefore = core->StatusText();
    }
    void TearDown() override
    {
        if (core)
            core->Shutdown();
        core.reset();
    }

    // Sends bytes and the marker; true once the core has handled the marker.
    bool Exchange(const std::vector<std::uint8_t>& bytes)
    {
        if (!line.Write(Join({bytes, kMarker})))
            return false;
        return host.PumpUntil(
            [&] {
                const auto texts = LogTexts(core->Log());
                return !texts.empty() && texts.back() == kMarkerLine && ConfiguratorTestPeer::QueuedMessages(*core) == 0 &&
                       host.Pending() == 0;
            },
            10000);
    }
    // Sends one reply while the core waits for it; true once it was taken.
    bool Reply(const std::vector<std::uint8_t>& frame, std::uint8_t id, int list = -1)
    {
        ConfiguratorTestPeer::Await(*core, id, list);
        return line.Write(frame) && host.PumpUntil([&] { return ConfiguratorTestPeer::AwaitedId(*core) == 0; }, 10000);
    }

    // Log texts between the connection line and the marker's two lines.
    std::vector<std::string> CaseLogTexts() const
    {
        auto texts = LogTexts(core->Log());
        EXPECT_GE(texts.size(), 3u);
        if (texts.size() < 3)
            return {};
        EXPECT_EQ(texts.front(), "Communication connected...");
        EXPECT_EQ(texts[texts.size() - 2], kAckLine);
        EXPECT_EQ(texts.back(), kMarkerLine);
        return {texts.begin() + 1, texts.end() - 2};
    }

    ScratchDir dir;
    PseudoTerminal line;
    // A question nobody scripted is answered No.
    ScriptedHost host{Answer::No};
    std::unique_ptr<Configurator> core;
    std::string statusBefore;
};

struct FrameCase {
    const char* name;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> answers;  // on the line, before the marker's acknowledgement
    std::vector<std::string> logTexts;
    std::string statusAdded;
};

TEST_F(ReceiveLoopTest, AnswersLogsAndQueuesEachFrameInArrivalOrder)
{
    const std::vector<FrameCase> cases = {
        {"two frames in one read",
         Join({Frame(msgid::Version, {3, 1, 0, 2}), Frame(msgid::Version, {5, 4, 7, 6})}),
         Join({kAck, kAck}),
         {kAckLine, "[R->H]  0x05  ZUVO S/W version 1.3, H/W version 2.0.", kAckLine,
          "[R->H]  0x05  ZUVO S/W version 4.5, H/W version 6.7."},
         ""},
        {"bad checksum", {0xA5, 0x05, 0x05, 0x9E, 0x14}, kNak, {kNakLine}, ""},
        // Logged, never answered: an acknowledgement is not acknowledged.
        {"the receiver's own acknowledgement", {0xA5, 0x01, 0x05, 0x06, 0x10}, {},
         {"[R->H]  0x01  Message ID = 01."}, ""},
        {"the receiver's refusal", {0xA5, 0x02, 0x05, 0x0C, 0x10}, {}, {"[R->H]  0x02  Message ID = 02."}, ""},
        {"noise before a frame", Join({{0x00, 0xFF, 0x13}, Frame(msgid::Version, {0, 1, 0, 1})}), kAck,
         {kAckLine, "[R->H]  0x05  ZUVO S/W version 1.0, H/W version 1.0."}, ""},
        {"unknown message", Frame(0x42, {0xAB, 0x01}), kAck, {kAckLine, "[R->H]  0x42  Message ID = 42, Data = AB01."},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfiguratorTestPeer::CloseLogFile(*core);
        core->Log().Clear();
        // The connection line again, so every case's log starts alike.
        ConfiguratorTestPeer::AddLogLine(*core, "Communication connected...");
        const std::string before = core->StatusText();
        ASSERT_TRUE(Exchange(c.input));
        host.Drain();
        EXPECT_EQ(line.ReadUntilQuiet(), Join({c.answers, kAck}));
        EXPECT_EQ(CaseLogTexts(), c.logTexts);
        // Nothing waited for these reports: the status shows none of them.
        EXPECT_EQ(core->StatusText(), before + c.statusAdded);
        EXPECT_EQ(ConfiguratorTestPeer::QueuedMessages(*core), 0u);
    }
    // The window was shown every line the file got, in the same order.
    const auto fileLines = core->Log().ReadLines();
    ASSERT_LE(fileLines.size(), host.shownLines.size());
    EXPECT_TRUE(std::equal(fileLines.rbegin(), fileLines.rend(), host.shownLines.rbegin()));
}

TEST_F(ReceiveLoopTest, ShortListAfterARejectedOneChangesNothing)
{
    // A rejected full list leaves its bytes in the parser; the short list after
    // it must not pick them up, and being short it is no list at all.
    std::vector<std::pair<int, std::uint32_t>> full;
    for (int k = 0; k < kPlacesPerList; ++k)
        full.emplace_back(k, 0xCA012345u);
    auto rejected = DeviceList(0, full);
    rejected.back() ^= 0xFF;
    ConfiguratorTestPeer::Await(*core, msgid::DeviceList, 0);
    ASSERT_TRUE(Exchange(Join({rejected, Frame(msgid::DeviceList, {0})})));
    EXPECT_EQ(ConfiguratorTestPeer::AwaitedId(*core), msgid::DeviceList);
    for (int row = 0; row <= kPlacesPerList; ++row) {
        SCOPED_TRACE(row);
        for (PlaceField field : kAllPlaceFields)
            EXPECT_EQ(test::FieldText(*core, row, field), "");
    }
}

struct IndicationCase {
    const char* name;
    int output;         // 0..4
    unsigned mode;      // mode code
    std::vector<int> places;  // 1..180, assigned to the output
    std::string warning;      // empty: none
};

TEST_F(ReceiveLoopTest, IndicationModeReleasesPlacesAndWarnsOnce)
{
    const std::vector<IndicationCase> cases = {
        {"two places", 1, 6, {5, 7},
         "Output (Relay) #2 defined for <Tamper> indication\nand assigned device(s) # 5,7 are deactivated now!"},
        {"one place", 1, 6, {5},
         "Output (Relay) #2 defined for <Tamper> indication\nand assigned device # 5 is deactivated now!"},
        {"trouble relay", 4, 4, {61, 180},
         "Output (Relay) TRBL defined for <Trouble> indication\nand assigned device(s) # 61,180 are deactivated now!"},
        {"switching mode unlocks", 1, 1, {3}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.boxes.clear();
        host.beeps.clear();
        std::vector<std::pair<int, std::uint32_t>> lists[3];
        for (int place : c.places) {
            DeviceEntry entry;
            entry.serial = 0x300000u + static_cast<unsigned>(place);
            entry.output = static_cast<unsigned>(c.output) + 1;
            entry.active = true;
            lists[(place - 1) / kPlacesPerList].emplace_back((place - 1) % kPlacesPerList,
                                                              EncodeDeviceEntry(entry));
        }
        std::vector<std::uint8_t> outputs(kOutputListDataLen, 0);
        for (int i = 0; i < kOutputs; ++i) {
            outputs[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>((i == c.output ? c.mode : 1u) << 1);
            outputs[static_cast<std::size_t>(3 * i + 1)] = 10;
            outputs[static_cast<std::size_t>(3 * i + 2)] = 20;
        }
        // While the warning is open the window keeps dispatching: the
        // marker queued behind the list is handled inside it, once.
        host.onBox = [&](const Box&) { host.Drain(20); };
        for (std::uint8_t list = 0; list < 3; ++list)
            ASSERT_TRUE(Reply(DeviceList(list, lists[list]), msgid::DeviceList, list));
        ConfiguratorTestPeer::Await(*core, msgid::OutputConfig);
        ASSERT_TRUE(Exchange(Frame(msgid::OutputConfig, outputs)));
        host.Drain();
        host.onBox = nullptr;

        const bool indication = IsIndicationMode(c.mode);
        if (c.warning.empty()) {
            EXPECT_TRUE(host.boxes.empty());
        } else {
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, c.warning);
            EXPECT_EQ(host.boxes[0].caption, "Warning!");
            // A warning's box, after the error beep.
            EXPECT_EQ(host.boxes[0].icon, Icon::Warning);
            EXPECT_EQ(host.beeps, std::vector<Icon>{Icon::Error});
        }
        const PlaceField flag = OutputFlag(c.output);
        for (int place : c.places) {
            SCOPED_TRACE(place);
            const int row = place - 1;
            EXPECT_EQ(test::FieldText(*core, row, PlaceField::Active), indication ? "0" : "1");
            EXPECT_EQ(test::FieldText(*core, row, flag), indication ? "0" : "1");
            EXPECT_EQ(test::FieldText(*core, row, PlaceField::NoOutput), indication ? "1" : "0");
        }
        for (int row : {0, 90, 179})
            EXPECT_EQ(test::IsFieldEditable(*core, row, flag), !indication);
        EXPECT_EQ(test::FieldText(*core, c.output, OutputField::RelayMode),
                  std::string(kRelayModeNames[c.mode]));
        EXPECT_EQ(ConfiguratorTestPeer::QueuedMessages(*core), 0u);
    }
}

// A log file the disk holds up (here a pipe nobody reads) must not keep a
// frame from the core: a wait for an answer would end without it.
TEST(ReceiveLoopLog, AFrameIsHandedOnWhileTheLogFileIsHeldUp)
{
    ScratchDir dir;
    PseudoTerminal line;
    ScriptedHost host{Answer::No};
    ASSERT_TRUE(line.Ok());
    const std::string path = dir.File("comm.log");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Held open by the test, which reads it only when it says so.
    const int log = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(log, 0);
    auto drain = [log] {
        std::string bytes;
        char chunk[4096];
        for (ssize_t n; (n = read(log, chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(n));
        return bytes;
    };
    auto core = StartedCore(host, dir, line.Path());
    ASSERT_TRUE(ConfiguratorTestPeer::Connect(*core));
    host.Drain();
    drain();
    // Full: every write to the log waits from here on.
    const std::string filler(4096, '~');
    while (write(log, filler.data(), filler.size()) > 0) {
    }

    ASSERT_TRUE(line.Write(kMarker));
    // Not pumped: the window thread, which writes the file, stays out of it.
    bool queued = false;
    for (int waited = 0; waited < 10000 && !queued; ++waited) {
        queued = ConfiguratorTestPeer::QueuedMessages(*core) == 1;
        if (!queued)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(queued);

    // Let go, the lines follow in the order they happened.
    std::string written = drain();
    ASSERT_TRUE(host.PumpUntil([&] { return host.Pending() == 0 && ConfiguratorTestPeer::QueuedMessages(*core) == 0; }, 10000));
    written += drain();
    const std::size_t ack = written.find(kAckLine);
    const std::size_t marker = written.find(kMarkerLine);
    ASSERT_NE(ack, std::string::npos) << written.substr(written.find_last_of('~') + 1);
    ASSERT_NE(marker, std::string::npos) << written.substr(written.find_last_of('~') + 1);
    EXPECT_LT(ack, marker);
    EXPECT_EQ(line.ReadUntilQuiet(), kAck);
    core->Shutdown();
    close(log);
}

}  // namespace
}  // namespace zuvo::test
