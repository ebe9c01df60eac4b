// A configuration sent to a receiver that answers late, twice, unasked or not
// at all: what it ends up holding is what was sent, or the send says it failed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ChainSupport.h"
#include "ConfiguratorTestPeer.h"
#include "CoreFixture.h"
#include "DifferenceLines.h"
#include "ShortSchedule.h"
#include "config/IniFile.h"
#include "core/Verify.h"
#include "protocol/Messages.h"
#include "protocol/ConfigCodec.h"
#include "sim/ConfigStore.h"
#include "sim/Receiver.h"

namespace zuvo {
namespace {

// Devices at places 5 and 10 with descriptions, R2 in an indication mode with
// place 10 on it, and relay times the receiver's defaults do not have.
constexpr const char* kFile =
    "[Devices]\r\n"
    "005=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "010=612A4F.2,1,0,0,1,0,0,0,0\r\n"
    "[Device Descriptions]\r\n005=Front door\r\n010=Garage 4\r\n"
    "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\nR2=0,Tamper,7 sec,9 min\r\n";

sim::StoredConfig OldReceiverConfig()
{
    sim::StoredConfig stored = sim::DefaultStoredConfig();
    for (std::size_t place = 0; place < stored.devices.size(); ++place)
        stored.devices[place] = EncodeDeviceEntry({0x500000u + static_cast<unsigned>(place), 0, 3, false, true});
    return stored;
}

class StrayReplies : public ::testing::Test {
protected:
    // The late and repeated replies must land inside the send's own pauses:
    // the programs' own schedule.
    LineSchedule schedule;
    void Start(sim::Faults faults = {})
    {
        // Calls the last core posted die with their own host().
        owned = std::make_unique<test::ScriptedHost>(Answer::No);
        receiver.SetConfig(OldReceiverConfig());
        receiver.SetFaults(faults);
        const zuvo::Status started = receiver.Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        core = test::StartedCore(host(), dir, receiver.PortPath(), schedule);
        core->OnConnect();
        ASSERT_TRUE(core->IsConnected());
        host().boxes.clear();
        file.Parse(kFile);
        core->OpenConfig(dir.File("site.zuvo"), file);
    }
    void TearDown() override
    {
        if (core)
            core->Shutdown();
        host().Drain(0, 1000);
        core.reset();
    }
    // What the receiver holds, as a configuration.
    Configuration Held() { return sim::ConfigurationFromStored(receiver.GetConfig()); }
    // The file as a receiver would keep it: devices closed up, times clamped.
    Configuration Expected() const { return StoredForm(Compact(ConfigurationFromFile(file)).config); }

    sim::Receiver receiver;
    test::ScratchDir dir;
    std::unique_ptr<test::ScriptedHost> owned = std::make_unique<test::ScriptedHost>(Answer::No);
    test::ScriptedHost& host() { return *owned; }
    std::unique_ptr<Configurator> core;
    IniFile file;
};

TEST_F(StrayReplies, ASendIsVerifiedOnlyWhenTheReceiverHoldsWhatWasSent)
{
    struct Case {
        const char* name;
        sim::Faults faults;
        bool unaskedDuringSend = false;
    };
    sim::Faults late;
    late.delayMs = 950;  // the retried output request is answered twice
    sim::Faults twice;
    twice.repeatMs = 400;
    const Case cases[] = {
        {"an answer for each request", {}},
        {"late answers", late},
        {"every list answered twice", twice},
        {"lists sent unasked during the send", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        receiver.Stop();
        Start(c.faults);
        bool sentUnasked = false;
        if (c.unaskedDuringSend)
            host().onRefresh = [&](unsigned) {
                if (core->IsSending() && !sentUnasked)
                    sentUnasked = receiver.SendUnaskedLists();
            };
        const VerifiedSend verified = SendAndVerify(*core);
        host().onRefresh = nullptr;
        EXPECT_EQ(sentUnasked, c.unaskedDuringSend);
        EXPECT_EQ(verified.sent.outcome, Outcome::Done) << verified.sent.text;
        EXPECT_TRUE(verified.Verified()) << (verified.differences.empty()
                                                 ? verified.readBack.text
                                                 : test::DifferenceLine(verified.differences.front()));
        EXPECT_TRUE(Differences(Held(), Expected()).empty());
        // The tables still show the file, compacted, whatever came in meanwhile.
        EXPECT_TRUE(Differences(StoredForm(core->CurrentConfiguration()), Expected()).empty());
    }
}

TEST_F(StrayReplies, RefusedListsAreAFailedSend)
{
    sim::Faults refuse;
    refuse.refuseLists = true;
    Start(refuse);
    const VerifiedSend verified = SendAndVerify(*core);
    EXPECT_EQ(verified.sent.outcome, Outcome::Failed);
    EXPECT_EQ(verified.sent.text, "The receiver refused list #1 of devices.");
    EXPECT_FALSE(verified.Verified());
    EXPECT_TRUE(core->IsChanged() || !verified.sent.sent);
    EXPECT_EQ(receiver.GetConfig(), OldReceiverConfig());
    const auto texts = test::LogTexts(core->Log());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "[R->H]  0x02  Message ID = 02."), texts.end());
}

TEST_F(StrayReplies, AnUnaskedListChangesNothingWhileEditing)
{
    Start();
    const Configuration before = core->CurrentConfiguration();
    ASSERT_TRUE(receiver.SendUnaskedLists());
    ASSERT_TRUE(receiver.Flush(5000));
    host().Drain(300);
    EXPECT_EQ(core->CurrentConfiguration(), before);
}

TEST_F(StrayReplies, MovesAreListedAndDescriptionsFollowTheirDevices)
{
    Start();
    host().answers.push_back(Answer::Yes);
    const CommandResult sent = core->OnSetConfiguration();
    ASSERT_EQ(sent.outcome, Outcome::Done) << sent.text;
    ASSERT_FALSE(host().boxes.empty());
    EXPECT_EQ(host().boxes.front().details, "Devices that move to another place:\n005 -> 001\n010 -> 002\n");
    EXPECT_EQ(sent.moves, (std::vector<Move>{{5, 1}, {10, 2}}));
    EXPECT_EQ(core->Description(0), "Front door");
    EXPECT_EQ(core->Description(1), "Garage 4");
    EXPECT_EQ(core->Description(4), "");
    EXPECT_EQ(core->Description(9), "");
}

TEST_F(StrayReplies, NoDescriptionIsShownOnAnotherDevice)
{
    Start();
    // The receiver holds other devices at 005 and 010: a read-out keeps the
    // file's descriptions but shows them on none of them.
    core->SetChanged(false);
    host().answers.push_back(Answer::No);  // save the edits? no
    core->OnConnect();
    core->OnConnect();
    ASSERT_TRUE(core->IsConnected());
    EXPECT_EQ(core->Description(4), "");
    EXPECT_EQ(core->Description(9), "");
    core->OnPlaceSelected(9);
    core->OnPlaceSelected(9);
    EXPECT_EQ(core->DescriptionText(), "");
}

}  // namespace
}  // namespace zuvo

namespace zuvo {
namespace {

using List = SendProgress::List;

// The same receiver on the short line schedule: nothing here needs to land
// inside the program's own pauses.
class SendProgressTest : public StrayReplies {
protected:
    SendProgressTest() { schedule = test::ShortSchedule(); }
};

// What a send reports is what the receiver answered, list by list; only a
// read-back says what it holds.
TEST_F(SendProgressTest, TheSendReportsWhatTheReceiverAnswered)
{
    struct Case {
        const char* name;
        sim::Faults faults;
        std::array<List, 4> lists;
        std::optional<bool> verified;
    };
    sim::Faults ignore;
    ignore.ignoreList = 1;  // acknowledged, not kept
    sim::Faults refuse;
    refuse.refuseLists = true;
    const List A = List::Acknowledged, N = List::NotSent;
    const Case cases[] = {
        {"taken", {}, {A, A, A, A}, true},
        {"list 2 acknowledged and ignored", ignore, {A, A, A, A}, false},
        {"refused", refuse, {List::Refused, N, N, N}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        receiver.Stop();
        Start(c.faults);
        const VerifiedSend verified = SendAndVerify(*core);
        EXPECT_EQ(verified.sent.progress.lists, c.lists);
        EXPECT_EQ(verified.sent.progress.verified, c.verified);
        EXPECT_FALSE(verified.sent.interrupted);
    }
}

// A host that asks the send to stop ends it where it is: no more lists go
// out, no box blames the receiver, and the line is left connected and idle.
TEST_F(SendProgressTest, AStopFromTheHostEndsTheSendWhereItIs)
{
    Start();
    host().stopWhen = [this] {
        for (const std::string& line : host().shownLines)
            if (line.find("Send list #2 of devices") != std::string::npos)
                return true;
        return false;
    };
    const CommandResult sent = core->SendConfiguration();
    host().stopWhen = nullptr;
    EXPECT_TRUE(sent.interrupted);
    EXPECT_EQ(sent.outcome, Outcome::Failed);
    EXPECT_EQ(sent.progress.lists[0], List::Acknowledged);
    EXPECT_NE(sent.progress.lists[1], List::NotSent);  // under way: acknowledged or not, as it came
    EXPECT_EQ(sent.progress.lists[2], List::NotSent);
    EXPECT_EQ(sent.progress.lists[3], List::NotSent);
    EXPECT_FALSE(sent.sent);
    for (const test::Box& box : host().boxes)
        EXPECT_EQ(box.text.find("acknowledge"), std::string::npos) << box.text;
    EXPECT_FALSE(core->IsSending());
    EXPECT_TRUE(core->IsConnected());
}

// A stop during a read-out ends it at once without the line's error box.
TEST_F(SendProgressTest, AStopDuringAReadOutBlamesNoLine)
{
    Start();
    core->OnConnect();  // disconnects
    ASSERT_FALSE(core->IsConnected());
    host().boxes.clear();
    host().stopWhen = [] { return true; };
    const CommandResult read = core->OnConnect();
    host().stopWhen = nullptr;
    EXPECT_TRUE(read.interrupted);
    EXPECT_FALSE(read.Ok());
    EXPECT_FALSE(core->IsReadOutComplete());
    for (const test::Box& box : host().boxes)
        EXPECT_EQ(box.text.find("Communication problem"), std::string::npos) << box.text;
}

// A window thread held up past the end of a wait (a busy machine, a disk)
// finds there the answer that came meanwhile: it counts, for a list's
// acknowledgement as for a read-back's reply.
TEST_F(SendProgressTest, AnAnswerAlreadyHereWhenAWaitEndsCounts)
{
    schedule.ackTimeoutMs = 100;
    Start();
    // Each pump of such a wait waits until the answer is queued, then runs
    // nothing until the wait is over.
    host().holdWhen = [this] {
        if (!ConfiguratorTestPeer::AwaitsAck(*core) && ConfiguratorTestPeer::AwaitedId(*core) != msgid::Version)
            return false;
        const Deadline limit(10000);
        while (ConfiguratorTestPeer::QueuedMessages(*core) == 0 && !limit.Passed())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    const VerifiedSend verified = SendAndVerify(*core);
    host().holdWhen = nullptr;
    const List A = List::Acknowledged;
    EXPECT_EQ(verified.sent.progress.lists, (std::array<List, 4>{A, A, A, A})) << verified.sent.text;
    EXPECT_TRUE(verified.Verified()) << verified.readBack.text;
    EXPECT_EQ(Held(), Expected());
}

// A log that cannot be written is told, and fails no command: the receiver
// answered all the same, and a read-back that matches still verifies.
TEST_F(SendProgressTest, ALogThatCannotBeWrittenFailsNoReadBack)
{
    Start();
    ConfiguratorTestPeer::CloseLogFile(*core);
    std::filesystem::remove(dir.File("comm.log"));
    std::filesystem::create_directory(dir.File("comm.log"));  // no file can be opened there now
    const VerifiedSend verified = SendAndVerify(*core);
    EXPECT_EQ(verified.sent.outcome, Outcome::Done) << verified.sent.text;
    EXPECT_TRUE(verified.Verified()) << verified.readBack.text;
    EXPECT_GT(host().CountBoxes("Cannot open LOG file for saving!"), 0u);
}

}  // namespace
}  // namespace zuvo
