// A receiver that goes away while connected: the program notices by itself,
// keeps the tables and says why, once; a send to it stops at the first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "ConfiguratorTestPeer.h"
#include "ChainSupport.h"
#include "ScriptedHost.h"
#include "CoreFields.h"
#include "config/Tables.h"
#include "core/Configurator.h"
#include "protocol/Messages.h"
#include "sim/Receiver.h"

namespace zuvo::test {
namespace {

constexpr const char* kLost = "The connection to the receiver was lost.";

// Boxes whose text holds text (and not except, when given).
std::size_t CountContaining(const ScriptedHost& host, const std::string& text, const std::string& except = {})
{
    return static_cast<std::size_t>(std::count_if(host.boxes.begin(), host.boxes.end(), [&](const Box& box) {
        return box.text.find(text) != std::string::npos &&
               (except.empty() || box.text.find(except) == std::string::npos);
    }));
}

class LostLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const zuvo::Status started = receiver.Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        core = StartedCore(host, dir, receiver.PortPath());
        core->OnConnect();
        host.Drain();
        ASSERT_TRUE(core->IsConnected());
        ASSERT_TRUE(core->IsReadOutComplete());
        // An edit the user has not sent yet.
        core->OnEdit(edit::SetDeviceId{4, "31ABCD"});
        ASSERT_TRUE(core->IsChanged());
        host.boxes.clear();
    }
    void TearDown() override
    {
        core->Shutdown();
        host.Drain(0);
    }

    ScratchDir dir;
    sim::Receiver receiver;
    ScriptedHost host{Answer::No};
    std::unique_ptr<Configurator> core;
};

TEST_F(LostLineTest, TheProgramDisconnectsByItselfKeepsTheTablesAndSaysWhyOnce)
{
    receiver.Stop();  // the far end of the line closes, as when the receiver is unplugged
    ASSERT_TRUE(host.PumpUntil([&] { return !core->IsConnected(); }, 5000));
    host.Drain();

    EXPECT_FALSE(ConfiguratorTestPeer::HasConnection(*core));
    EXPECT_FALSE(ConfiguratorTestPeer::IsReceiveThreadRunning(*core));
    ASSERT_EQ(CountContaining(host, kLost), 1u);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Error!");
    EXPECT_NE(host.boxes[0].text.find(receiver.PortPath()), std::string::npos) << host.boxes[0].text;
    // Disconnected already: connecting is the step left.
    EXPECT_NE(host.boxes[0].text.find("Connect again when the receiver is back."), std::string::npos)
        << host.boxes[0].text;
    EXPECT_EQ(host.boxes[0].text.find("disconnect"), std::string::npos) << host.boxes[0].text;
    EXPECT_NE(core->StatusText().find("connection was lost"), std::string::npos);
    EXPECT_EQ(core->StatusText().find("ver."), std::string::npos);
    // Nothing of the user's work is dropped, and nothing was asked.
    EXPECT_EQ(test::FieldText(*core, 4, PlaceField::Id), "31ABCD");
    EXPECT_TRUE(core->IsChanged());
    EXPECT_FALSE(host.waitOpen);
}

TEST_F(LostLineTest, ASendToALineThatIsGoneStopsAtTheFirstFrameAndReportsOnce)
{
    receiver.Stop();
    // Sent before the program has handled the news of the lost line.
    const CommandResult sent = core->SendConfiguration();
    EXPECT_EQ(sent.outcome, Outcome::Failed);
    EXPECT_TRUE(core->IsChanged());
    EXPECT_EQ(CountContaining(host, "is gone", kLost), 1u);
    host.PumpUntil([&] { return !core->IsConnected(); }, 5000);
    host.Drain();
    EXPECT_EQ(CountContaining(host, "is gone", kLost), 1u);
    EXPECT_EQ(CountContaining(host, kLost), 1u);
}

// The line goes once the receiver has had the n-th frame of kind id.
std::thread CutAfter(sim::Receiver& receiver, std::uint8_t id, std::uint64_t n)
{
    receiver.ResetCounters();
    return std::thread([&receiver, id, n] {
        receiver.WaitFor([id, n](const sim::Counters& c) { return c.framesById[id] >= n; }, 10000);
        receiver.Stop();
    });
}

TEST_F(LostLineTest, ALineLostDuringAReadOutGivesOneBox)
{
    core->OnConnect();  // disconnects; both questions answered No
    host.Drain();
    ASSERT_FALSE(core->IsConnected());
    host.boxes.clear();
    std::thread cut = CutAfter(receiver, msgid::DeviceList, 1);
    core->OnConnect();
    cut.join();
    host.PumpUntil([&] { return !core->IsConnected(); }, 5000);
    host.Drain();
    EXPECT_EQ(CountContaining(host, kLost), 1u);
    EXPECT_EQ(host.boxes.size(), 1u) << host.boxes.back().text;
}

TEST_F(LostLineTest, ASendCutOffSaysWhichListsTheReceiverTookAndThatItMayHoldPartOfIt)
{
    std::thread cut = CutAfter(receiver, msgid::SendDeviceList, 2);
    const CommandResult sent = core->SendConfiguration();
    cut.join();
    host.PumpUntil([&] { return !core->IsConnected(); }, 5000);
    host.Drain();
    EXPECT_EQ(sent.outcome, Outcome::Failed);
    EXPECT_TRUE(core->IsChanged());
    EXPECT_GE(CountContaining(host, "The receiver acknowledged list #1 of devices"), 1u);
    EXPECT_GE(CountContaining(host, "it may now hold part of the new configuration"), 1u);
}

}  // namespace
}  // namespace zuvo::test
