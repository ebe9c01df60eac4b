// The configuration file commands while a receiver is connected: the question
// about unsent changes and what each answer does.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "sim/Receiver.h"

namespace zuvo {
namespace {

using test::CoreFixture;
using test::WriteBytes;

class Connected : public ::testing::Test {
protected:
    void SetUp() override
    {
        const zuvo::Status started = receiver.Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        fixture = std::make_unique<CoreFixture>();
        CoreOptions options;
        options.logPath = fixture->File("comm.log");
        // A core of its own with a log in the scratch folder, started as the window starts it.
        core = std::make_unique<Configurator>(host, options);
        core->Initialise();
        core->SetPort(receiver.PortPath());
        core->OnConnect();
        host.Drain(100, 10000);
        ASSERT_TRUE(core->IsConnected());
        ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text;
        test::TableCells(*core, test::Table::Devices).SetCellText(0, devcol::Id, "00ABCD");
        core->SetChanged(true);
        receiver.ResetCounters();
    }
    void TearDown() override
    {
        if (core)
            core->Shutdown();
        host.Drain(0, 1000);
        core.reset();
    }
    std::uint64_t ListsSent() const { return receiver.GetCounters().framesById[msgid::SendDeviceList]; }

    sim::Receiver receiver;
    // A question nobody scripted is cancelled.
    test::ScriptedHost host{Answer::Cancel};
    std::unique_ptr<CoreFixture> fixture;
    std::unique_ptr<Configurator> core;
};

TEST_F(Connected, NewAsksOnceAndCancelKeepsEverything)
{
    host.answers = {Answer::Cancel};
    core->OnNewConfig();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, kChangedQuestion);
    EXPECT_EQ(host.boxes[0].caption, "Confirmation");
    EXPECT_EQ(host.boxes[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(host.boxes[0].icon, Icon::Question);
    EXPECT_EQ(test::TableCells(*core, test::Table::Devices).GetCellText(0, devcol::Id), "00ABCD");
    EXPECT_EQ(core->ConfigurationName(), kReadConfigName);
    EXPECT_TRUE(core->IsChanged());
    EXPECT_EQ(ListsSent(), 0u);
}

TEST_F(Connected, NewAnsweredNoResetsWithoutSending)
{
    host.answers = {Answer::No};
    core->OnNewConfig();
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(test::TableCells(*core, test::Table::Devices).GetCellText(0, devcol::Id), kEmptyId);
    EXPECT_EQ(core->ConfigurationName(), kNewConfigName);
    EXPECT_TRUE(core->IsChanged());
    host.Drain(100, 10000);
    EXPECT_EQ(ListsSent(), 0u);
}

TEST_F(Connected, NewAnsweredYesSendsFirst)
{
    // Commands and edits that arrive during the send's pauses are refused quietly.
    bool ranWhileSending = false;
    CellAnswer edit = CellAnswer::Apply;
    host.Post([&] {
        ranWhileSending = core->IsSending();
        core->OnSaveConfigAs();
        core->OnOpenConfig();
        core->OnNewConfig();
        edit = core->OnEdit(edit::ToggleActive{0});
    });
    host.answers = {Answer::Yes};
    core->OnNewConfig();
    EXPECT_TRUE(ranWhileSending);
    EXPECT_EQ(edit, CellAnswer::Refuse);
    EXPECT_TRUE(host.saveOffers.empty());
    EXPECT_TRUE(host.openOffers.empty());
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_FALSE(core->IsChanged());
    EXPECT_EQ(test::TableCells(*core, test::Table::Devices).GetCellText(0, devcol::Id), kEmptyId);
    EXPECT_TRUE(receiver.WaitFor([](const sim::Counters& c) { return c.framesById[msgid::SendDeviceList] == 3; },
                                 10000));
}

TEST_F(Connected, OpenAfterCancelReadsOverTheTablesAsTheyWere)
{
    const std::string path = fixture->File("part.zuvo");
    WriteBytes(path, "[Devices]\r\n002=111111,1,1,0,0,0,0,0,0\r\n");
    host.openChoices = {path};
    host.answers = {Answer::Cancel};
    core->OnOpenConfig();
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(test::TableCells(*core, test::Table::Devices).GetCellText(0, devcol::Id), "00ABCD");
    EXPECT_EQ(test::TableCells(*core, test::Table::Devices).GetCellText(1, devcol::Id), "111111");
    EXPECT_EQ(core->ConfigurationName(), path);
    EXPECT_TRUE(core->IsChanged());
}

TEST_F(Connected, NoQuestionWithoutChanges)
{
    core->SetChanged(false);
    core->OnNewConfig();
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(core->ConfigurationName(), kNewConfigName);
}

}  // namespace
}  // namespace zuvo
