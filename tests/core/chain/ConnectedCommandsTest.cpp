// The configuration file commands while a receiver is connected: the question
// about unsent changes and what each answer does.
#include <gtest/gtest.h>

#include "ConfiguratorTestPeer.h"
#include "CoreFixture.h"
#include "ShortSchedule.h"
#include "sim/Receiver.h"

namespace zuvo {
namespace {

using test::CoreFixture;
using test::ReadBytes;
using test::WriteBytes;

// Each test gets a simulated receiver and its own Configurator connected to it through the
// scripted host; the CoreFixture supplies only the scratch File paths here.
class Connected : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The receiver must be running before the core is pointed at its PortPath and connects.
        const zuvo::Status started = receiver.Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        fixture = std::make_unique<CoreFixture>();
        CoreOptions options;
        options.logPath = fixture->File("comm.log");
        options.schedule = test::ShortSchedule();
        // A core of its own with a log in the scratch folder, started as the window starts it.
        core = std::make_unique<Configurator>(host, options);
        core->Initialise();
        core->SetPort(receiver.PortPath());
        core->OnConnect();
        // Drain runs the host's queued work so the connect finishes before it is checked.
        host.Drain(100, 10000);
        ASSERT_TRUE(core->IsConnected());
        ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text;
        // Place 0 gets an id and the changed flag is set, so every test starts with unsent
        // changes.
        test::SetField(*core, 0, PlaceField::Id, "00ABCD");
        core->SetChanged(true);
        // Counters are reset so frames sent while connecting do not count toward ListsSent.
        receiver.ResetCounters();
    }
    // Shutdown comes first and the queue is drained while the core still exists; only then is the
    // core destroyed.
    void TearDown() override
    {
        if (core)
            core->Shutdown();
        host.Drain(0, 1000);
        core.reset();
    }
    // A complete send reaches the receiver as three device list frames.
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
    EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), "00ABCD");
    // Cancel keeps the name the connect left.
    EXPECT_EQ(core->ConfigurationName(), kReadConfigName);
    EXPECT_TRUE(core->IsChanged());
    EXPECT_EQ(ListsSent(), 0u);
}

TEST_F(Connected, NewAnsweredNoResetsWithoutSending)
{
    host.answers = {Answer::No};
    core->OnNewConfig();
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), kEmptyId);
    EXPECT_EQ(core->ConfigurationName(), kNewConfigName);
    // Answering No resets the tables but does not clear the changed flag.
    EXPECT_TRUE(core->IsChanged());
    host.Drain(100, 10000);
    EXPECT_EQ(ListsSent(), 0u);
}

TEST_F(Connected, NewAnsweredYesSendsFirst)
{
    // Commands and edits that arrive during the send's pauses are refused quietly.
    bool ranWhileSending = false;
    CellAnswer edit = CellAnswer::Apply;
    // The posted work runs while the send is paused; every command it tries must be refused
    // without opening a dialog or a box.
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
    EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), kEmptyId);
    // The test waits up to 10000 for all three lists to arrive.
    EXPECT_TRUE(receiver.WaitFor([](const sim::Counters& c) { return c.framesById[msgid::SendDeviceList] == 3; },
                                 10000));
}

// With changes both unsent and unsaved, every command that replaces or empties
// the tables asks about sending first and about saving next; Cancel at
// either stops the command.
TEST_F(Connected, UnsentAndUnsavedWorkIsAskedAboutTwiceInTurn)
{
    struct Case {
        Answer send;
        Answer save;
    };
    // Cancel on the send question ends the command, so the Yes queued after it in the first case
    // is never used.
    const Case cases[] = {
        {Answer::Cancel, Answer::Yes}, {Answer::No, Answer::Cancel}, {Answer::No, Answer::No},
        {Answer::No, Answer::Yes},     {Answer::Yes, Answer::Cancel}, {Answer::Yes, Answer::No},
        {Answer::Yes, Answer::Yes},
    };
    enum class Command { New, Open, Disconnect };
    const std::string other = fixture->File("other.zuvo");
    WriteBytes(other, "[Devices]\r\n001=222222,1,0,1,0,0,0,0,0\r\n");
    for (const Command command : {Command::New, Command::Open, Command::Disconnect}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(command)) + ": send " +
                         std::to_string(static_cast<int>(c.send)) + ", save " +
                         std::to_string(static_cast<int>(c.save)));
            // A Disconnect case that went on left the core disconnected, so the next case connects
            // again.
            if (!core->IsConnected()) {
                core->OnConnect();
                host.Drain(100, 10000);
                ASSERT_TRUE(core->IsConnected());
            }
            const std::string site = fixture->File("site.zuvo");
            std::remove(site.c_str());
            ConfiguratorTestPeer::SetConfigurationName(*core, site);
            test::SetField(*core, 0, PlaceField::Id, "00ABCD");
            core->SetChanged(true);
            core->SetUnsaved(true);
            receiver.ResetCounters();
            host.boxes.clear();
            host.answers = {c.send, c.save};

            if (command == Command::New) {
                core->OnNewConfig();
            } else if (command == Command::Open) {
                host.openChoices = {other};
                core->OnOpenConfig();
            } else {
                // OnConnect while connected disconnects; the check that IsConnected is false for
                // this command confirms it.
                core->OnConnect();
            }
            host.Drain(50, 10000);

            const bool asksSave = c.send != Answer::Cancel;
            // Worked case {No, Cancel}: the save question is asked, but goesOn is false, giving
            // two boxes, no lists, no file written, the work still unsaved and the connection
            // kept.
            const bool goesOn = asksSave && c.save != Answer::Cancel;
            ASSERT_EQ(host.boxes.size(), asksSave ? 2u : 1u);
            EXPECT_EQ(host.boxes[0].text, kChangedQuestion);
            if (asksSave) {
                EXPECT_EQ(host.boxes[1].text, "Save changes to " + site + "?");
                EXPECT_EQ(host.boxes[1].caption, "Confirmation");
                EXPECT_EQ(host.boxes[1].buttons, Buttons::YesNoCancel);
                EXPECT_EQ(host.boxes[1].icon, Icon::Question);
            }
            EXPECT_EQ(ListsSent(), c.send == Answer::Yes ? 3u : 0u);
            EXPECT_EQ(ReadBytes(site).find("001=00ABCD,") != std::string::npos, goesOn && c.save == Answer::Yes);
            EXPECT_EQ(core->IsUnsaved(), !goesOn);
            if (!goesOn) {
                EXPECT_TRUE(core->IsConnected());
                EXPECT_EQ(core->ConfigurationName(), site);
                EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), "00ABCD");
            } else if (command == Command::New) {
                EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), kEmptyId);
            } else if (command == Command::Open) {
                EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), "222222");
                EXPECT_EQ(core->ConfigurationName(), other);
            } else {
                EXPECT_FALSE(core->IsConnected());
                // After a disconnect the id reads "", not kEmptyId.
                EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), "");
            }
        }
    }
}

// Without a file the save question says what the work is.
TEST_F(Connected, TheSaveQuestionNamesANewConfigurationWhereNoFileBelongs)
{
    // The name is the one left by the read at connect, so the save question names a new
    // configuration.
    core->SetUnsaved(true);
    host.answers = {Answer::No, Answer::Cancel};
    core->OnNewConfig();
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].text, "Save changes to a new configuration?");
    EXPECT_EQ(core->ConfigurationName(), kReadConfigName);
}

TEST_F(Connected, NoQuestionWithoutChanges)
{
    // With nothing unsent, New asks nothing and goes straight on.
    core->SetChanged(false);
    core->OnNewConfig();
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(core->ConfigurationName(), kNewConfigName);
}

}  // namespace
}  // namespace zuvo
