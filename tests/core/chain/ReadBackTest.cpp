// Reading the receiver beside the window's tables: the read-out for a
// comparison and the read-back after a send.
#include <gtest/gtest.h>

#include "ChainSupport.h"
#include "ConfiguratorTestPeer.h"
#include "CoreFixture.h"
#include "DifferenceLines.h"
#include "core/Verify.h"
#include "sim/Receiver.h"

namespace zuvo {
namespace {

class ReadBack : public ::testing::Test {
protected:
    // Faults are set before the receiver starts, so they hold from its first frame. Place 0 of the
    // stored configuration gets device 0x4A12F0, so a read shows a value unlike the window's.
    void Start(sim::Faults faults = {})
    {
        receiver.SetFaults(faults);
        sim::StoredConfig stored = sim::DefaultStoredConfig();
        stored.devices[0] = EncodeDeviceEntry({0x4A12F0, 0, 1, true, true});
        receiver.SetConfig(stored);
        const zuvo::Status started = receiver.Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        core = test::StartedCore(host, dir, receiver.PortPath());
        core->OnConnect();
        ASSERT_TRUE(core->IsConnected());
        ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text;
        // The window's own edit, which nothing here may undo.
        test::SetField(*core, 0, PlaceField::Id, "00ABCD");
        core->SetChanged(true);
    }
    void TearDown() override
    {
        // core may be null when Start never ran or stopped at an ASSERT. The loop in
        // SendIsComparedWithWhatCameBack also calls TearDown before its first Start.
        if (core)
            core->Shutdown();
        host.Drain(0, 1000);
        core.reset();
    }

    sim::Receiver receiver;
    test::ScratchDir dir;
    test::ScriptedHost host{Answer::Cancel};
    std::unique_ptr<Configurator> core;
};

TEST_F(ReadBack, ReadsIntoTablesOfItsOwnAndLeavesTheWindowsAlone)
{
    Start();
    const std::string status = core->StatusText();
    const std::string log = test::ReadBytes(dir.File("comm.log"));
    Configuration read;
    // The read goes into its own Configuration. The checks below find the window's field, status
    // text, changed flag, wait dialog and boxes all as they were.
    const CommandResult result = ConfiguratorTestPeer::ReadReceiverInto(*core, read);
    EXPECT_EQ(result.outcome, Outcome::Done) << result.text;
    EXPECT_EQ(read.places[0].device, (DeviceId{0x4A12F0, 0}));
    EXPECT_EQ(read.places[0].OutputUsed(), 1u);
    EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), "00ABCD");
    EXPECT_EQ(core->StatusText(), status);
    EXPECT_TRUE(core->IsChanged());
    EXPECT_FALSE(core->IsWaitDialogOpen());
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_TRUE(read.version);
    EXPECT_EQ(VersionText(*read.version), "ZUVO ver. 1.3 / 2.0");
    ASSERT_TRUE(core->Version());
    // The core's own version equals the one the read returned.
    EXPECT_EQ(*core->Version(), *read.version);
}

TEST_F(ReadBack, RefusedWhileLearningAndWithoutAConnection)
{
    Start();
    Configuration read;
    CommandResult during;
    // Asked for while the learning waits; then the learning is stopped.
    host.Post([&] {
        during = ConfiguratorTestPeer::ReadReceiverInto(*core, read);
        core->OnLearnDevice();
    });
    core->OnPlaceSelected(5);
    core->OnLearnDevice();
    EXPECT_EQ(during.outcome, Outcome::Refused);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "Please stop learning before the receiver is read.");
    // The flag is cleared so the next OnConnect disconnects without asking about unsent changes.
    core->SetChanged(false);
    core->OnConnect();
    ASSERT_FALSE(core->IsConnected());
    const std::size_t boxes = host.boxes.size();
    // Without a connection the read is refused without adding a box.
    EXPECT_EQ(ConfiguratorTestPeer::ReadReceiverInto(*core, read).outcome, Outcome::Refused);
    EXPECT_EQ(host.boxes.size(), boxes);
}

TEST_F(ReadBack, SendIsComparedWithWhatCameBack)
{
    struct Case {
        int ignoredList;
        std::vector<std::string> differences;  // "where field sent|read"
    };
    // ignoredList -1 lets the receiver take every list. With 0 the receiver ignores list 0 of the
    // send, so the read-back still holds 4A12F0 at place 001 against the sent 00ABCD.
    for (const Case& c : {Case{-1, {}}, Case{0, {"001 ID 00ABCD|4A12F0"}}}) {
        SCOPED_TRACE(c.ignoredList);
        // TearDown releases the previous core, and the receiver is stopped so the next Start
        // applies this case's faults.
        TearDown();
        receiver.Stop();
        host.boxes.clear();
        sim::Faults faults;
        faults.ignoreList = c.ignoredList;
        Start(faults);
        const VerifiedSend verified = SendAndVerify(*core);
        EXPECT_EQ(verified.sent.outcome, Outcome::Done);
        EXPECT_TRUE(verified.readBack.Ok()) << verified.readBack.text;
        EXPECT_EQ(test::DifferenceLines(verified.differences), c.differences);
        EXPECT_EQ(verified.Verified(), c.differences.empty());
        // The window keeps what was sent even when the read-back differs from it.
        EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), "00ABCD");
    }
}

}  // namespace
}  // namespace zuvo
