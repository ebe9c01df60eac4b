// The Connect command against the simulated receiver: the read-out, replies
// that never come or come broken, disconnecting with and without unsent
// changes, learning, and a soak with a noisy line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "ConfiguratorTestPeer.h"
#include "ChainSupport.h"
#include "ScriptedHost.h"
#include "CoreFields.h"
#include "core/Configurator.h"
#include "config/Tables.h"
#include "protocol/Messages.h"
#include "sim/Receiver.h"

namespace zuvo::test {
namespace {


// Device row texts "ID" .. "Supervision" that an entry stands for.
std::vector<std::string> RowTexts(std::uint32_t value)
{
    // Bits 0-23 are the serial, 24-26 the key number, 27-29 the output, bit 30 the last column and
    // bit 31 the second column. For example, 0x80412345 gives serial 412345, key 0, output 0 and
    // second column "1".
    const unsigned serial = value & 0xFFFFFFu, key = (value >> 24) & 7u, output = (value >> 27) & 7u;
    char id[32];
    // Key 0 shows six hex digits only; any other key adds ".key", as in "6ABCDE.2" for key 2.
    if (key == 0)
        std::snprintf(id, sizeof id, "%06X", serial);
    else
        std::snprintf(id, sizeof id, "%06X.%u", serial, key);
    // Output 0 sets the third column and outputs 1..5 set one of the next five; values 6 and 7 set
    // none.
    std::vector<std::string> texts = {id, (value >> 31) ? "1" : "0", output == 0 ? "1" : "0"};
    for (unsigned o = 1; o <= 5; ++o)
        texts.push_back(output == o ? "1" : "0");
    texts.push_back(((value >> 30) & 1u) ? "1" : "0");
    return texts;
}

std::vector<std::string> TableRow(const Configurator& core, int row)
{
    std::vector<std::string> texts;
    // One text per place field in kAllPlaceFields order, so a row compares directly with RowTexts.
    for (PlaceField field : kAllPlaceFields)
        texts.push_back(test::FieldText(core, row, field));
    return texts;
}

std::vector<std::string> RelayTexts(const std::uint8_t* entry)
{
    // The table shows times clamped to 1..250: a stored 0 reads "1 sec" and 255 reads "250 min".
    const auto clamp = [](unsigned v) { return std::clamp(v, 1u, 250u); };
    // Bit 0 gives the first text and bits 1-3 index kRelayModeNames; bytes 1 and 2 are the seconds
    // and minutes times.
    return {(entry[0] & 1u) ? "1" : "0", std::string(kRelayModeNames[(entry[0] >> 1) & 7u]),
            std::to_string(clamp(entry[1])) + " sec", std::to_string(clamp(entry[2])) + " min"};
}

std::vector<std::string> RelayColumn(const Configurator& core, int output)
{
    std::vector<std::string> texts;
    for (OutputField field : kAllOutputFields)
        texts.push_back(test::FieldText(core, output, field));
    return texts;
}

// A configuration as a receiver in the field may hold: most places used, key
// fobs with keys, times outside 1..250, R1..R4 switching and TRBL indicating
// with no device on it (so reading it releases nothing).
sim::StoredConfig RandomConfig(std::uint64_t seed)
{
    // A fixed seed makes each configuration the same on every run.
    std::mt19937_64 rng(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    sim::StoredConfig config = sim::DefaultStoredConfig();
    const unsigned types[] = {2, 3, 4, 5, 6, 9};
    for (auto& value : config.devices) {
        // About three places in ten are left empty as 0.
        if (pick(10) < 3) {
            value = 0;
            continue;
        }
        DeviceEntry entry;
        const unsigned type = types[pick(6)];
        // The type sits above a random 20-bit part, so type 9 gives a serial from 0x900000 to
        // 0x9FFFFF.
        entry.serial = (type << 20) | pick(1u << 20);
        // Only key-fob types get a key number from 1 to 7; the others keep 0, which is the
        // plain-ID form.
        entry.keyNumber = IsKeyFobType(type) ? 1 + pick(7) : 0;
        // pick(5) gives 0..4, so the output is always one that RowTexts flags.
        entry.output = pick(5);
        entry.supervision = pick(2) != 0;
        entry.active = pick(4) != 0;
        value = EncodeDeviceEntry(entry);
    }
    for (int i = 0; i < kOutputs; ++i) {
        // The last output takes modes 4..7, and every other output takes 0..3.
        const unsigned mode = i == kOutputs - 1 ? 4 + pick(4) : pick(4);
        // Byte 0 packs the mode into bits 1-3 above a random bit 0, the same layout RelayTexts
        // reads.
        config.outputs[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>((mode << 1) | pick(2));
        // Times can be any byte, including 0 and 251..255, so the clamping gets exercised.
        config.outputs[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(pick(256));
        config.outputs[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(pick(256));
    }
    return config;
}

// What a read-out left in the tables: "exact" when both equal the
// receiver's, "wrong" when any list or column holds something it never sent.
struct TableCheck {
    bool exact = true;
    bool wrong = false;
    std::string detail;
};

TableCheck CheckTables(Configurator& core, const sim::StoredConfig& config)
{
    TableCheck check;
    // The texts of a place that the read-out never filled.
    const std::vector<std::string> blank(kPlaceFields, "");
    // Lists are judged one by one. A list that is all equal is exact, a list that is all blank was
    // simply not read, and any other mix counts as wrong.
    for (int list = 0; list < kPlaces / kPlacesPerList; ++list) {
        bool allBlank = true, allEqual = true;
        for (int k = 0; k < kPlacesPerList; ++k) {
            const int row = list * kPlacesPerList + k;
            const auto got = TableRow(core, row);
            allBlank = allBlank && got == blank;
            if (got != RowTexts(config.devices[static_cast<std::size_t>(row)])) {
                // Only the first differing place of each list goes into detail, numbered from 1.
                if (allEqual)
                    check.detail += "place " + std::to_string(row + 1) + " differs; ";
                allEqual = false;
            }
        }
        check.exact = check.exact && allEqual;
        check.wrong = check.wrong || (!allEqual && !allBlank);
    }
    for (int output = 0; output < kOutputs; ++output) {
        const auto got = RelayColumn(core, output);
        // An output column passes when it equals the receiver's, or when every field still holds
        // its default; anything else counts as wrong.
        if (got == RelayTexts(&config.outputs[static_cast<std::size_t>(3 * output)]))
            continue;
        check.exact = false;
        std::vector<std::string> defaults;
        for (OutputField field : kAllOutputFields)
            defaults.push_back(OutputFieldDefault(field));
        if (got != defaults) {
            check.wrong = true;
            check.detail += std::string("output ") + OutputName(output) + " differs; ";
        }
    }
    return check;
}

class ReadOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const zuvo::Status started = receiver.Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        MakeCore();
    }
    void TearDown() override { DropCore(); }

    void MakeCore()
    {
        // Any previous core is shut down first, and the new host starts with no boxes or answers
        // left from an earlier case.
        DropCore();
        // A question nobody scripted is answered No.
        host = std::make_unique<ScriptedHost>(Answer::No);
        core = StartedCore(*host, dir, receiver.PortPath());
    }
    void DropCore()
    {
        // The core is shut down and the host drained, then the core is released before the host it
        // was started on.
        if (core) {
            core->Shutdown();
            host->Drain(0);
        }
        core.reset();
        host.reset();
    }

    ScratchDir dir;
    sim::Receiver receiver;
    std::unique_ptr<ScriptedHost> host;
    std::unique_ptr<Configurator> core;
};

TEST_F(ReadOutTest, CompleteReadOutFillsBothTablesAndAcknowledgesEachReply)
{
    const sim::StoredConfig config = RandomConfig(7);
    receiver.SetConfig(config);
    // These four bytes reappear as "ver. 4.12 / 3.1" in the status text below.
    receiver.SetVersion({4, 12, 3, 1});

    core->OnConnect();
    host->Drain();

    EXPECT_TRUE(host->boxes.empty()) << host->boxes.front().text;
    EXPECT_TRUE(core->IsConnected());
    EXPECT_EQ(core->StatusText(), "\nConnected via " + receiver.PortPath() + " - ZUVO ver. 4.12 / 3.1");
    EXPECT_EQ(core->ConfigurationName(), kReadConfigName);
    EXPECT_FALSE(core->IsChanged());
    // There is exactly one wait text for the whole read-out, and the dialog is closed afterwards.
    EXPECT_EQ(host->waitTexts,
              std::vector<std::string>{"\nPlease wait while retrieve information from the receiver..."});
    EXPECT_FALSE(host->waitOpen);
    const TableCheck check = CheckTables(*core, config);
    EXPECT_TRUE(check.exact) << check.detail;

    // Five requests in order, each reply acknowledged before its own log line.
    const auto texts = LogTexts(core->Log());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Communication connected...");
    std::vector<std::string> requests;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Requests are host lines other than the 0x01 acknowledgement. Each receiver line other
        // than 0x01 must directly follow a host 0x01 line, so the acknowledgement is logged first.
        if (texts[i].rfind("[H->R]", 0) == 0 && texts[i].find("0x01") == std::string::npos)
            requests.push_back(texts[i]);
        if (texts[i].rfind("[R->H]", 0) == 0 && texts[i].find("0x01") == std::string::npos) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(texts[i - 1], "[H->R]  0x01  Message ID = 01.");
        }
    }
    const std::vector<std::string> expected = {
        "[H->R]  0x05  ZUVO version request.", "[H->R]  0x0C  Request for list #1 of configured devices.",
        "[H->R]  0x0C  Request for list #2 of configured devices.",
        "[H->R]  0x0C  Request for list #3 of configured devices.", "[H->R]  0x85  Request output configurations."};
    EXPECT_EQ(requests, expected);
    // Counted on the receiver's side: one version request, three list requests and one output
    // request, so nothing was repeated.
    const sim::Counters counters = receiver.GetCounters();
    EXPECT_EQ(counters.framesById[msgid::Version], 1u);
    EXPECT_EQ(counters.framesById[msgid::DeviceList], 3u);
    EXPECT_EQ(counters.framesById[msgid::OutputConfig], 1u);
    // Acknowledgements reach the receiver asynchronously, so the count is awaited before the exact
    // checks.
    EXPECT_TRUE(receiver.WaitFor([](const sim::Counters& c) { return c.AcksReceived() >= 5; }, 5000));
    EXPECT_EQ(receiver.GetCounters().AcksReceived(), 5u);
    EXPECT_EQ(receiver.GetCounters().NaksReceived(), 0u);
}

TEST_F(ReadOutTest, SilentReceiverGetsThreeAttemptsAndTheWindowStaysConnected)
{
    // The fourth fault field leaves the receiver silent.
    receiver.SetFaults({0, 0, 0, true});
    core->OnConnect();
    host->Drain();
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, kCommunicationProblem);
    EXPECT_EQ(host->boxes[0].caption, "ERROR!");
    EXPECT_EQ(host->boxes[0].icon, Icon::Error);
    const sim::Counters counters = receiver.GetCounters();
    // After three version attempts the read-out gives up before any list is asked for.
    EXPECT_EQ(counters.framesById[msgid::Version], 3u);
    EXPECT_EQ(counters.framesById[msgid::DeviceList], 0u);
    EXPECT_TRUE(core->IsConnected());
    EXPECT_TRUE(ConfiguratorTestPeer::HasConnection(*core));
    EXPECT_EQ(core->ConfigurationName(), kReadConfigName);
    // The status says connected but carries no version text, since none was read.
    EXPECT_EQ(core->StatusText(), "\nConnected via " + receiver.PortPath());
    EXPECT_FALSE(host->waitOpen);
}

TEST_F(ReadOutTest, BrokenRepliesAreAnsweredWithNegativeAcknowledgements)
{
    const sim::StoredConfig config = RandomConfig(11);
    receiver.SetConfig(config);
    receiver.SetSeed(5);
    // With seed 5, about 5% of the bytes sent are corrupted during the read-out. The faults are
    // cleared afterwards so that later traffic is clean.
    receiver.SetFaults({0.05, 0, 0, false});
    core->OnConnect();
    host->Drain();
    receiver.SetFaults({});

    ASSERT_TRUE(receiver.WaitFor([](const sim::Counters& c) { return c.NaksReceived() > 0; }, 5000));
    const auto texts = LogTexts(core->Log());
    // Each NAK the program sent is logged as a 0x02 line, and the receiver must end up counting
    // exactly as many.
    const auto naks = std::count(texts.begin(), texts.end(), "[H->R]  0x02  Message ID = 02.");
    EXPECT_GT(naks, 0);
    EXPECT_TRUE(receiver.WaitFor(
        [&](const sim::Counters& c) { return c.NaksReceived() == static_cast<std::uint64_t>(naks); }, 5000));
    // Broken frames never reach the tables.
    const TableCheck check = CheckTables(*core, config);
    EXPECT_FALSE(check.wrong) << check.detail;
    // The tables are exact only when no communication problem was shown; a failed read-out leaves
    // them not exact but never wrong.
    EXPECT_EQ(check.exact, host->CountBoxes(kCommunicationProblem) == 0);
}

TEST_F(ReadOutTest, DisconnectInsideAReadOutWaitEndsTheWaitAndTheReadOut)
{
    receiver.SetFaults({0, 0, 0, true});
    // Pressed while the version request waits: connect sleeps 100 ms, pauses
    // 300 ms, then each attempt waits 400 ms.
    std::thread user([&] {
        // Connect takes 100 + 300 = 400 ms and the first attempt waits until 800 ms, so 650 ms
        // lands inside that wait and fewer than three version frames are sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(650));
        // Posted to the host, so the OnConnect runs on the host's loop while the read-out is
        // waiting there.
        host->Post([&] { core->OnConnect(); });
    });
    core->OnConnect();
    user.join();
    host->Drain();
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, kCommunicationProblem);
    EXPECT_FALSE(core->IsConnected());
    EXPECT_FALSE(ConfiguratorTestPeer::HasConnection(*core));
    // The disconnect also unloads the module, and the status returns to not connected.
    EXPECT_FALSE(ConfiguratorTestPeer::IsModuleLoaded(*core));
    EXPECT_LT(receiver.GetCounters().framesById[msgid::Version], 3u);
    EXPECT_EQ(receiver.GetCounters().framesById[msgid::DeviceList], 0u);
    EXPECT_EQ(core->StatusText(), "\nZUVO not connected...");
    EXPECT_FALSE(host->waitOpen);
}

struct DisconnectCase {
    const char* name;
    bool changed;
    Answer answer;
    bool asked;
    bool staysConnected;
    bool sends;
};

TEST_F(ReadOutTest, DisconnectAsksAboutUnsentChanges)
{
    // Unchanged skips the question and disconnects; Cancel stays connected; No disconnects without
    // sending; Yes sends every list and then disconnects.
    const DisconnectCase cases[] = {
        {"unchanged", false, Answer::Yes, false, false, false},
        {"cancel", true, Answer::Cancel, true, true, false},
        {"no", true, Answer::No, true, false, false},
        {"yes", true, Answer::Yes, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCore();
        receiver.SetConfig(RandomConfig(3));
        core->OnConnect();
        host->Drain();
        ASSERT_TRUE(core->IsConnected());
        ASSERT_TRUE(host->boxes.empty());
        // The read-out's counts are cleared so that only frames sent during the disconnect are
        // counted.
        receiver.ResetCounters();

        // An edit as the relay grid makes it.
        test::SetField(*core, 0, OutputField::MomentaryTime, "17 sec");
        core->SetChanged(c.changed);
        const std::string status = core->StatusText();
        const auto relays = RelayColumn(*core, 0);
        const std::string someId = test::FieldText(*core, 0, PlaceField::Id);
        // The single scripted answer to the changed question.
        host->answers = {c.answer};

        core->OnConnect();
        host->Drain();

        ASSERT_EQ(host->boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(host->boxes[0].text, kChangedQuestion);
            EXPECT_EQ(host->boxes[0].caption, "Confirmation");
            EXPECT_EQ(host->boxes[0].buttons, Buttons::YesNoCancel);
            EXPECT_EQ(host->boxes[0].icon, Icon::Question);
        }
        EXPECT_EQ(core->IsConnected(), c.staysConnected);
        EXPECT_EQ(ConfiguratorTestPeer::HasConnection(*core), c.staysConnected);
        // The relay column survives in every case, while place rows are cleared on disconnect.
        EXPECT_EQ(RelayColumn(*core, 0), relays);
        if (c.staysConnected) {
            EXPECT_EQ(core->StatusText(), status);
            EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), someId);
        } else {
            EXPECT_EQ(core->StatusText(), "\nZUVO not connected...");
            // Sampled rows, the first and last among them, are all blank after disconnecting.
            for (int row : {0, 59, 60, 179})
                EXPECT_EQ(TableRow(*core, row), std::vector<std::string>(kPlaceFields, "")) << row;
            EXPECT_FALSE(core->Log().IsOpen());
            const auto texts = LogTexts(core->Log());
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), "Communication disconnected...");
        }
        const sim::Counters counters = receiver.GetCounters();
        // Yes sends three device lists and one output list; every other answer sends none.
        EXPECT_EQ(counters.framesById[msgid::SendDeviceList], c.sends ? 3u : 0u);
        EXPECT_EQ(counters.framesById[msgid::SendOutputConfig], c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(receiver.GetConfig().outputs[1], 17);
        }
    }
}

TEST_F(ReadOutTest, DeviceMessageFillsThePlaceBeingLearnedOnly)
{
    struct Case {
        const char* name;
        std::uint32_t serial;
        std::uint8_t status;
        const char* id;
    };
    const Case cases[] = {
        {"smoke detector", 0x412345, 0x03, "412345"},
        {"key fob", 0x6ABCDE, 0x47, "6ABCDE.2"},
    };
    core->OnConnect();
    host->Drain();
    ASSERT_TRUE(core->IsConnected());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 11 is primed with id 000000, Active 0 and R1 1, so learning must replace the id and
        // Active and leave R1 as it was.
        const int row = 11;
        test::SetField(*core, row, PlaceField::Id, "000000");
        test::SetField(*core, row, PlaceField::Active, "0");
        test::SetField(*core, row, PlaceField::R1, "1");
        core->OnPlaceSelected(row);
        // The device message arrives 300 ms in, while OnLearnDevice is still waiting for it.
        std::thread radio([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            receiver.SendDeviceMessage(c.serial, c.status);
        });
        core->OnLearnDevice();
        radio.join();
        EXPECT_EQ(test::FieldText(*core, row, PlaceField::Id), c.id);
        EXPECT_EQ(test::FieldText(*core, row, PlaceField::Active), "1");
        EXPECT_EQ(test::FieldText(*core, row, PlaceField::R1), "1");
        // One message ends the learning, so no place is left being learned.
        EXPECT_EQ(ConfiguratorTestPeer::LearningPlace(*core), -1);

        // Not learning: a device message changes nothing.
        const auto before = TableRow(*core, row);
        receiver.SendDeviceMessage(0x300001, 0x03);
        // The acknowledgement shows the message was handled before the row is compared. Counters
        // are reset after each case so that this wait counts afresh.
        ASSERT_TRUE(receiver.WaitFor([](const sim::Counters& c) { return c.AcksReceived() >= 1; }, 5000));
        host->Drain(200);
        EXPECT_EQ(TableRow(*core, row), before);
        receiver.ResetCounters();
    }
}

TEST_F(ReadOutTest, SoakOnANoisyLineNeverShowsAWrongTable)
{
    constexpr int kReadOuts = 50;
    const double rates[] = {0.002, 0.01, 0.02, 0.04};  // of the bytes sent, half corrupted, half dropped
    int exact = 0, failed = 0;
    for (int i = 0; i < kReadOuts; ++i) {
        SCOPED_TRACE(i);
        MakeCore();
        const sim::StoredConfig config = RandomConfig(1000 + static_cast<std::uint64_t>(i));
        // Faults are cleared while the configuration and seed are set, then this run's rate is
        // applied.
        receiver.SetFaults({});
        receiver.SetConfig(config);
        receiver.SetSeed(static_cast<std::uint64_t>(i) + 1);
        // The four rates cycle with i % 4, so rates 0 and 1 run 13 times each and rates 2 and 3
        // run 12 times each.
        const double rate = rates[i % 4];
        receiver.SetFaults({rate / 2, rate / 2, 0, false});

        core->OnConnect();
        host->Drain(20);

        // Every box must be the communication problem, there may be at most one, and the line must
        // stay connected.
        const auto problems = host->CountBoxes(kCommunicationProblem);
        EXPECT_EQ(host->boxes.size(), problems);
        EXPECT_LE(problems, 1u);
        EXPECT_TRUE(core->IsConnected());
        const TableCheck check = CheckTables(*core, config);
        // A noisy line may end a read-out, but never with a list or output holding something the
        // receiver did not send.
        EXPECT_FALSE(check.wrong) << check.detail;
        if (problems == 0) {
            EXPECT_TRUE(check.exact) << check.detail;
            ++exact;
        } else {
            ++failed;
        }
        // This disconnects, and the receive thread must have stopped before the next run builds
        // its core.
        core->OnConnect();
        EXPECT_FALSE(core->IsConnected());
        EXPECT_FALSE(ConfiguratorTestPeer::IsReceiveThreadRunning(*core));
    }
    // The summary is only printed; the split between complete and failed read-outs is not
    // asserted.
    std::printf("soak: %d read-outs complete, %d ended with the communication problem\n", exact, failed);
}

}  // namespace
}  // namespace zuvo::test
