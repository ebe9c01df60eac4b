/*
 * Checks how a configuration's device places are compacted and which place ids count as empty,
 * then drives a core connected to a simulated receiver. Sending has to be confirmed, a send
 * ignores commands given during it, and a failed line leaves the changes unsent. Learning takes a
 * device from the receiver's device messages, and deleting asks before it clears. Host answers are
 * queued in `host->answers`, and calls posted with `host->Post` run while the core pumps the host
 * during a send or a learning wait. This is how commands arrive while one is already under way.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChainSupport.h"
#include "ConfiguratorTestPeer.h"
#include "ScriptedHost.h"
#include "CoreFields.h"
#include "core/Configurator.h"
#include "config/Tables.h"
#include "config/ConfigFile.h"
#include "protocol/ConfigCodec.h"
#include "protocol/Messages.h"
#include "sim/Receiver.h"

namespace zuvo {
namespace {

using test::ScratchDir;
using test::ScriptedHost;

// A place's fields, in order.
void SetRow(Configurator& core, int row, const std::vector<std::string>& texts)
{
    // Text `i` goes to `kAllPlaceFields[i]`, so a shorter vector leaves the later fields as they
    // were.
    for (std::size_t i = 0; i < texts.size(); ++i)
        test::SetField(core, row, kAllPlaceFields[i], texts[i]);
}

// Reads the fields in the same order `SetRow` writes them, so its result compares directly with a
// `SetRow` argument.
std::vector<std::string> Row(const Configurator& core, int row)
{
    std::vector<std::string> texts;
    for (PlaceField field : kAllPlaceFields)
        texts.push_back(test::FieldText(core, row, field));
    return texts;
}

// A place as a file's line gives it.
Configuration WithPlaces(std::initializer_list<std::pair<int, std::string>> lines)
{
    // Rows are 0-based, but the file key is `PlaceText(row + 1)`. Row 2 becomes place 3, which is
    // why the moves below start at 3.
    IniFile file;
    for (const auto& [row, line] : lines)
        file.Set(cfgfile::kDevices, PlaceText(row + 1), line);
    return ConfigurationFromFile(file);
}

// Rebuilds a file line from a place: the id field gets no leading comma and every other field
// does. The result can then be compared with the lines given to `WithPlaces`.
std::string Line(const Configuration& config, int row)
{
    std::string line;
    for (PlaceField field : kAllPlaceFields)
        line += (field == PlaceField::Id ? "" : ",") + PlaceFieldText(config.places[static_cast<std::size_t>(row)], field);
    return line;
}

TEST(Compaction, DevicesMoveUpInOrderAndEmptyPlacesFollow)
{
    // Only places 3, 10 and 180 hold devices; they close up to places 1 to 3 in their original
    // order. The active zero serial, the zero serial with a key and the blank line all count as
    // empty and are dropped.
    const Configuration before = WithPlaces({
        {2, "12A4F0.3,1,0,1,0,0,0,0,1"},
        {4, "000000,1,0,1,0,0,0,0,0"},  // active but empty
        {6, "0.5,1,0,0,1,0,0,0,0"},     // zero serial, key 5
        {9, "3B0042,0,1,0,0,0,0,0,0"},  // inactive device stays
        {11, ",,,,,,,,"},
        {179, "FFFFFFFFF,1,0,0,0,0,0,1,0"},  // too long, not empty: its low 24 bits
    });
    // `Compact` returns the new configuration together with the list of moves it made.
    const Compacted compacted = Compact(before);
    EXPECT_EQ(Line(compacted.config, 0), "12A4F0.3,1,0,1,0,0,0,0,1");
    EXPECT_EQ(Line(compacted.config, 1), "3B0042,0,1,0,0,0,0,0,0");
    // The nine-digit serial at place 180 keeps only its low 24 bits, so FFFFFFFFF becomes FFFFFF.
    EXPECT_EQ(Line(compacted.config, 2), "FFFFFF,1,0,0,0,0,0,1,0");
    // Every place after the moved devices gets the same fixed empty line.
    for (int row = 3; row < kDeviceRows; ++row)
        ASSERT_EQ(Line(compacted.config, row), "000000,0,1,0,0,0,0,0,0") << "row " << row;
    // Moves are listed as 1-based places, from and to, for each device that changed place.
    EXPECT_EQ(compacted.moves, (std::vector<Move>{{3, 1}, {10, 2}, {180, 3}}));
}

TEST(Compaction, EmptyPlaceIds)
{
    // Traced from the cases: an id that does not parse as hex ("xyz", "0G1") is empty. So is one
    // whose serial is zero, even with a key ("0.7", ".5"). "00000000010" is not empty, because its
    // low 24 bits are nonzero.
    const struct {
        const char* id;
        bool empty;
    } cases[] = {{"", true},        {"000000", true}, {"0", true},        {"0.7", true},  {"xyz", true},
                 {".5", true},      {"000001", false}, {"12A4F0", false}, {"a", false},   {"00000000010", false},
                 {"0G1", true}};
    for (const auto& c : cases)
        EXPECT_EQ(WithPlaces({{0, std::string(c.id) + ",1"}}).places[0].device.Empty(), c.empty) << c.id;
}

class SendAndLearnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The receiver is started before the core so the port path the core opens already exists.
        const zuvo::Status started = receiver.Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        // A question nobody scripted is answered No.
        host = std::make_unique<ScriptedHost>(Answer::No);
        core = StartedCore(*host, dir, receiver.PortPath());
    }
    void TearDown() override
    {
        // The core is shut down before the host's pending calls are drained, and only then
        // destroyed.
        core->Shutdown();
        host->Drain(0);
        core.reset();
    }

    void ConnectEmpty()
    {
        // Connecting reads the receiver out. The check that no box appeared means the read-out
        // raised no question or error; the box text is streamed only when that check fails.
        core->OnConnect();
        host->Drain();
        ASSERT_TRUE(core->IsConnected());
        ASSERT_TRUE(host->boxes.empty()) << host->boxes.front().text;
    }

    std::string Field(int place, PlaceField field) const { return test::FieldText(*core, place, field); }

    ScratchDir dir;
    sim::Receiver receiver;
    std::unique_ptr<ScriptedHost> host;
    std::unique_ptr<Configurator> core;
};

TEST_F(SendAndLearnTest, ReceiverStoresExactlyWhatWasSent)
{
    ConnectEmpty();
    // Rows 3, 10 and 77 compact to places 1 to 3, which are checked below as `stored.devices` 0 to
    // 2. Row 77 is inactive, and `devices[3]` stays zero.
    SetRow(*core, 3, {"4A12F0", "1", "0", "1", "0", "0", "0", "0", "1"});
    SetRow(*core, 10, {"612A4F.9", "1", "0", "0", "0", "1", "1", "0", "0"});  // key 9 -> 1; R3 wins over R4
    SetRow(*core, 77, {"3B0042", "0", "0", "0", "0", "0", "0", "1", "0"});
    test::SetField(*core, 0, OutputField::NormallyOpen, "1");
    test::SetField(*core, 0, OutputField::RelayMode, "Momentary");
    test::SetField(*core, 0, OutputField::MomentaryTime, "5 sec");
    test::SetField(*core, 4, OutputField::RelayMode, "Tamper");
    test::SetField(*core, 4, OutputField::SupervisionTime, "60 min");
    core->SetChanged(true);

    // No answer was queued, so the default No declines the send. The changed flag stays set, and
    // no compaction happens: row 3 still holds its device.
    core->OnSetConfiguration();  // answered No: nothing happens
    host->Drain();
    EXPECT_TRUE(core->IsChanged());
    EXPECT_EQ(Field(3, PlaceField::Id), "4A12F0");

    host->answers.push_back(Answer::Yes);
    core->OnSetConfiguration();
    // The output configuration is the last frame of a send, so one such frame means the whole send
    // reached the receiver.
    ASSERT_TRUE(receiver.WaitFor([](const sim::Counters& c) { return c.framesById[msgid::SendOutputConfig] == 1; },
                                 10000));
    host->Drain();

    EXPECT_FALSE(core->IsChanged());
    EXPECT_EQ(host->waitTexts.back(), "\nPlease wait until sending will complete...");
    EXPECT_FALSE(host->waitOpen);
    const sim::StoredConfig stored = receiver.GetConfig();
    // Each stored device word must equal what `DeviceListMessage` encodes from the core's
    // compacted tables. The list is `row / kPlacesPerList`, and the entry sits at `1 + 4 * (row %
    // kPlacesPerList)`, after the list-number byte.
    for (int row = 0; row < kDeviceRows; ++row) {
        const RFMSG list = DeviceListMessage(core->CurrentConfiguration(), row / kPlacesPerList);
        ASSERT_EQ(stored.devices[static_cast<std::size_t>(row)],
                  ReadDeviceEntryValue(&list.data[1 + 4 * (row % kPlacesPerList)]))
            << "row " << row;
    }
    EXPECT_EQ(DecodeDeviceEntry(stored.devices[0]).serial, 0x4A12F0u);
    const DeviceEntry fob = DecodeDeviceEntry(stored.devices[1]);
    EXPECT_EQ(fob.keyNumber, 1u);
    EXPECT_EQ(fob.output, 3u);
    EXPECT_FALSE(DecodeDeviceEntry(stored.devices[2]).active);
    EXPECT_EQ(stored.devices[3], 0u);

    // Outputs take three bytes each. TRBL, output 4, starts at byte 12: its mode code sits in bits
    // 1 to 3, and byte 14 holds the supervision time in minutes.
    const OutputEntry r1 = DecodeOutputEntry(&stored.outputs[0]);
    EXPECT_TRUE(r1.normallyOpen);
    EXPECT_EQ(r1.modeCode, 3u);
    EXPECT_EQ(r1.momentaryTime, 5u);
    EXPECT_EQ(stored.outputs[12] >> 1 & 7, 6);  // TRBL in "Tamper"
    EXPECT_EQ(stored.outputs[14], 60);
}

TEST_F(SendAndLearnTest, UnknownRelayModeIsSentAsNotActive)
{
    ConnectEmpty();
    IniFile file;
    // "tamper" in lower case names no known mode. R2 is output 1, so its mode byte is
    // `outputs[3]`, which must come out as mode 0.
    file.Set(cfgfile::kRelays, "R2", "0,tamper,250 sec,250 min");
    host->answers = {Answer::No};
    core->OpenConfig(dir.File("unknown.zuvo"), file);
    core->SendConfiguration();
    ASSERT_TRUE(receiver.WaitFor([](const sim::Counters& c) { return c.framesById[msgid::SendOutputConfig] == 1; },
                                 10000));
    EXPECT_EQ(receiver.GetConfig().outputs[3] >> 1 & 7, 0);
    const auto texts = zuvo::test::LogTexts(core->Log());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Relay mode \"tamper\" of output R2 is unknown, sent as \"Not Active\"."),
              texts.end());
}

TEST_F(SendAndLearnTest, NoSecondSendOrExchangeStartsInsideASend)
{
    ConnectEmpty();
    // Commands given while the send pauses between its lists.
    host->Post([this] {
        core->SendConfiguration();
        host->answers.push_back(Answer::Yes);
        core->OnSetConfiguration();
        core->OnConnect();
        core->OnNewConfig();
        core->OnLearnDevice();
        core->OnDeleteAllDevices();
    });
    core->SendConfiguration();
    host->Drain(400);
    const sim::Counters counters = receiver.GetCounters();
    EXPECT_EQ(counters.framesById[msgid::SendDeviceList], 3u);
    EXPECT_EQ(counters.framesById[msgid::SendOutputConfig], 1u);
    EXPECT_TRUE(core->IsConnected());
    EXPECT_EQ(core->ConfigurationName(), kReadConfigName);
    EXPECT_EQ(host->answers.size(), 1u);  // the question was never asked
    EXPECT_FALSE(core->IsSending());
}

TEST_F(SendAndLearnTest, ChangesStayUnsentWhenTheLineFails)
{
    ConnectEmpty();
    core->SetChanged(true);
    // With the receiver stopped, the send's writes fail; the error box and the lost connection
    // follow from that.
    receiver.Stop();  // the adapter is pulled
    core->SendConfiguration();
    host->Drain();
    EXPECT_TRUE(core->IsChanged());
    ASSERT_FALSE(host->boxes.empty());
    EXPECT_EQ(host->boxes.front().caption, "Error!");

    // The pulled adapter is noticed: the program disconnects by itself,
    // without the question, and the changes stay marked unsent.
    EXPECT_FALSE(core->IsConnected());
    EXPECT_TRUE(core->IsChanged());
}

TEST_F(SendAndLearnTest, LearningTakesTheFirstDeviceMessageOnly)
{
    ConnectEmpty();
    // Two device messages arrive during learning. Only the first is taken into row 11, and the
    // second's serial must appear in no row.
    core->OnPlaceSelected(11);
    host->Post([this] {
        receiver.SendDeviceMessage(0x4A12F0, 0x03);
        receiver.SendDeviceMessage(0x3B0042, 0x03);
    });
    core->OnLearnDevice();
    host->Drain(300);

    EXPECT_EQ(Field(11, PlaceField::Id), "4A12F0");
    EXPECT_EQ(Field(11, PlaceField::Active), "1");
    EXPECT_EQ(core->LearnText(), "Learn Device");
    EXPECT_EQ(host->waitTexts.back(), "\nPlease wait until device will finish learning...");
    EXPECT_FALSE(host->waitOpen);
    EXPECT_TRUE(core->IsChanged());  // a disconnect must not drop it unasked
    for (int row = 0; row < kDeviceRows; ++row) {
        if (row != 11) {
            ASSERT_NE(Field(row, PlaceField::Id), "3B0042");
        }
    }
}

TEST_F(SendAndLearnTest, KeyFobIsLearnedWithItsKey)
{
    ConnectEmpty();
    core->OnPlaceSelected(0);
    // The status byte of this message carries a key, which the learned id shows as the ".2"
    // suffix.
    host->Post([this] { receiver.SendDeviceMessage(0x612A4F, 0x47); });
    core->OnLearnDevice();
    EXPECT_EQ(Field(0, PlaceField::Id), "612A4F.2");
}

// A send during learning moves devices up into the learned row; the device
// message that follows must not overwrite the one that moved there.
TEST_F(SendAndLearnTest, SendDuringLearningEndsItWithoutOverwritingAMovedDevice)
{
    ConnectEmpty();
    // Row 1 is empty and selected, with devices above and below it.
    SetRow(*core, 0, {"4A12F0", "1", "0", "1", "0", "0", "0", "0", "0"});
    SetRow(*core, 2, {"3B0042", "1", "0", "0", "1", "0", "0", "0", "1"});
    core->OnPlaceSelected(1);
    // A device message and a send arrive during learning. The send ends learning and compacts,
    // moving row 2's device into row 1, and the device message must not land anywhere afterwards.
    host->Post([this] {
        receiver.SendDeviceMessage(0x512345, 0x03);
        core->SendConfiguration();
    });
    core->OnLearnDevice();
    host->Drain(300);

    EXPECT_EQ(Row(*core, 1), (std::vector<std::string>{"3B0042", "1", "0", "0", "1", "0", "0", "0", "1"}));
    for (int row = 0; row < kDeviceRows; ++row) {
        ASSERT_NE(Field(row, PlaceField::Id), "512345") << "row " << row;
    }
    EXPECT_EQ(ConfiguratorTestPeer::LearningPlace(*core), -1);
    EXPECT_EQ(core->LearnText(), "Learn Device");
    EXPECT_FALSE(host->waitOpen);
    // The completed send cleared the changed flag, and no learned device set it again.
    EXPECT_FALSE(core->IsChanged());
}

TEST_F(SendAndLearnTest, StopTimeOutAndRefusedReplacementLeaveThePlace)
{
    ConnectEmpty();
    SetRow(*core, 4, {"3B0042", "1", "1", "0", "0", "0", "0", "0", "0"});
    core->OnPlaceSelected(4);

    // The wait-text count is kept so the check below can prove that refusing the replacement
    // opened no wait window.
    const std::size_t waits = host->waitTexts.size();
    host->answers.push_back(Answer::No);  // replace? no
    core->OnLearnDevice();
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, "The place already occupied. Do you wish to replace device?");
    EXPECT_EQ(host->waitTexts.size(), waits);

    host->answers.push_back(Answer::Yes);
    // A second learn command during learning acts as "Stop Learning", and the occupied place keeps
    // its device.
    host->Post([this] { core->OnLearnDevice(); });  // "Stop Learning"
    core->OnLearnDevice();
    EXPECT_EQ(Field(4, PlaceField::Id), "3B0042");
    EXPECT_EQ(core->LearnText(), "Learn Device");
    EXPECT_FALSE(core->IsChanged());

    // With a 300 ms timeout, learning ends by itself before the message is sent, so the late
    // message changes nothing.
    core->SetLearnTimeoutMs(300);
    host->answers.push_back(Answer::Yes);
    core->OnLearnDevice();
    EXPECT_EQ(ConfiguratorTestPeer::LearningPlace(*core), -1);
    receiver.SendDeviceMessage(0x4A12F0, 0x03);  // too late
    host->Drain(300);
    EXPECT_EQ(Field(4, PlaceField::Id), "3B0042");
    EXPECT_FALSE(core->IsChanged());
}

TEST_F(SendAndLearnTest, CommandsWithoutASelectedPlaceAsk)
{
    ConnectEmpty();
    // -1 means no place is selected. Both commands answer with the same prompt, with an empty
    // caption, and neither opens a wait window.
    core->OnPlaceSelected(-1);
    const std::size_t waits = host->waitTexts.size();
    core->OnLearnDevice();
    core->OnDeleteDevice();
    ASSERT_EQ(host->boxes.size(), 2u);
    for (const auto& box : host->boxes) {
        EXPECT_EQ(box.text, kSelectDeviceText);
        EXPECT_EQ(box.caption, "");
    }
    EXPECT_EQ(host->waitTexts.size(), waits);
}

TEST_F(SendAndLearnTest, DeletingAsksAndMarksTheConfigurationChanged)
{
    ConnectEmpty();
    SetRow(*core, 6, {"4A12F0", "1", "0", "1", "0", "0", "0", "0", "1"});
    core->OnPlaceSelected(6);

    core->OnDeleteDevice();  // No
    // The question gives the 1-based place: row 6 is shown as place 7.
    EXPECT_EQ(host->boxes.back().text, "Do you really wish to delete device #4A12F0 on place 7?");
    EXPECT_EQ(Field(6, PlaceField::Id), "4A12F0");
    EXPECT_FALSE(core->IsChanged());

    host->answers.push_back(Answer::Yes);
    core->OnDeleteDevice();
    // A deleted place becomes all zeros, unlike a compacted empty place, whose third field is 1.
    EXPECT_EQ(Row(*core, 6), (std::vector<std::string>{"000000", "0", "0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_TRUE(core->IsChanged());

    core->SetChanged(false);
    SetRow(*core, 100, {"3B0042", "1", "1", "0", "0", "0", "0", "0", "0"});
    core->OnDeleteAllDevices();  // No
    EXPECT_EQ(Field(100, PlaceField::Id), "3B0042");
    EXPECT_FALSE(core->IsChanged());
    host->answers.push_back(Answer::Yes);
    core->OnDeleteAllDevices();
    EXPECT_EQ(host->boxes.back().text, "Do you really wish to delete all devices?");
    for (int row = 0; row < kDeviceRows; ++row)
        ASSERT_EQ(Field(row, PlaceField::Id), "000000");
    EXPECT_TRUE(core->IsChanged());
}

}  // namespace
}  // namespace zuvo
