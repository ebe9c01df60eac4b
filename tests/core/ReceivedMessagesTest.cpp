// Received records handed straight to the core's handler, without a line:
// what each one does to the tables, the status text and the boxes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ConfiguratorTestPeer.h"
#include "CoreFixture.h"
#include "Records.h"
#include "config/ConfigFile.h"
#include "protocol/Messages.h"

namespace zuvo {
namespace {

using test::CoreFixture;
using test::Msg;

// A field of a place or of an output, and its text.
struct Cell {
    int index;  // the place or the output
    std::variant<PlaceField, OutputField> field;
    std::string text;
};

struct RecordCase {
    const char* name;
    RFMSG record;
    // Runs on the tables as ResetConfiguration left them, before the record.
    std::function<void(CoreFixture&)> setUp{};
    // Delivered while the Learn button reads "Stop Learning" for this place.
    int learningPlace = -1;
    // Otherwise delivered while a command waits for it, unless false: a late,
    // repeated or unasked reply.
    bool awaited = true;
    std::string statusAdded{};
    std::vector<Cell> cells{};
    // Device rows that may change; every other cell of both tables stays.
    std::set<int> changedRows{};
    bool relaysChange = false;
    std::vector<std::string> events{};  // boxes and beeps in order
};

// Every field of every place, or of every output, a line each.
template <class Field, std::size_t N>
std::vector<std::string> Rows(const CoreFixture& f, int count, const std::array<Field, N>& fields)
{
    std::vector<std::string> rows;
    for (int index = 0; index < count; ++index) {
        std::string text;
        for (Field field : fields)
            text += f.Field(index, field) + "|";
        rows.push_back(text);
    }
    return rows;
}
std::vector<std::string> PlaceRows(const CoreFixture& f)
{
    return Rows(f, kDeviceRows, kAllPlaceFields);
}
std::vector<std::string> OutputRows(const CoreFixture& f)
{
    return Rows(f, kOutputs, kAllOutputFields);
}

std::string Hex6(std::uint32_t serial)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(serial));
    return text;
}

constexpr std::uint32_t kListSerial = 0x3B0000;  // a detector: no key number

// Device list `list` whose place k holds detector kListSerial + k on R1.
RFMSG DeviceList(std::uint8_t list, int dataLen = kDeviceListDataLen)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(kDeviceListDataLen), 0);
    data[0] = list;
    for (int k = 0; k < kPlacesPerList; ++k) {
        DeviceEntry entry;
        entry.serial = kListSerial + static_cast<std::uint32_t>(k);
        entry.output = 1;
        entry.active = true;
        WriteDeviceEntryValue(EncodeDeviceEntry(entry), &data[static_cast<std::size_t>(1 + 4 * k)]);
    }
    data.resize(static_cast<std::size_t>(dataLen));
    return Msg(msgid::DeviceList, data);
}

// Output configuration list: output `output` gets the three bytes given, the
// others mode 1 with 10 s and 20 min.
RFMSG OutputList(int output, std::vector<std::uint8_t> entry)
{
    std::vector<std::uint8_t> data;
    for (int i = 0; i < kOutputs; ++i) {
        const std::vector<std::uint8_t> bytes = i == output ? entry : std::vector<std::uint8_t>{1u << 1, 10, 20};
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return Msg(msgid::OutputConfig, data);
}

std::vector<Cell> ListPlaces(int list)
{
    std::vector<Cell> cells{};
    for (int k = 0; k < kPlacesPerList; ++k) {
        const int row = list * kPlacesPerList + k;
        cells.push_back({row, PlaceField::Id, Hex6(kListSerial + static_cast<std::uint32_t>(k))});
        cells.push_back({row, PlaceField::Active, "1"});
        cells.push_back({row, PlaceField::R1, "1"});
    }
    return cells;
}

std::set<int> RowRange(int first, int last)
{
    std::set<int> rows;
    for (int row = first; row <= last; ++row)
        rows.insert(row);
    return rows;
}

// Places 5 and 7 hold devices on R2.
void TwoPlacesOnR2(CoreFixture& f)
{
    for (int row : {4, 6}) {
        f.SetPlace(row, "4A12F" + std::to_string(row) + ",1,0,0,1,0,0,0,0");
    }
}

// Output 1 shows times no list would leave, so a change is seen.
void OtherTimesOnR1(CoreFixture& f)
{
    test::SetField(f.core, 0, OutputField::MomentaryTime, "7 sec");
    test::SetField(f.core, 0, OutputField::SupervisionTime, "9 min");
}

constexpr const char* kTwoReleased =
    "Output (Relay) #2 defined for <Tamper> indication\nand assigned device(s) # 5,7 are deactivated now!";

TEST(ReceivedMessages, EachRecordChangesOnlyWhatItCarries)
{
    const RFMSG deviceMessage = Msg(msgid::DeviceMessage, {0x03, 0x12, 0xA4, 0xF0});
    const std::vector<RecordCase> cases = {
        // Connected, it appends its text (the read-out tests show it); this
        // one comes late, after a disconnect.
        {.name = "version report while not connected", .record = Msg(msgid::Version, {4, 12, 1, 3})},
        {.name = "device list 1", .record = DeviceList(1), .cells = ListPlaces(1), .changedRows = RowRange(60, 119)},
        {.name = "device list one byte short", .record = DeviceList(0, kDeviceListDataLen - 1)},
        {.name = "device list of a list number no receiver has", .record = DeviceList(3)},
        {.name = "device list 1 that nothing waits for", .record = DeviceList(1), .awaited = false},
        {.name = "output list that nothing waits for",
         .record = OutputList(1, {6u << 1, 10, 20}),
         .setUp = TwoPlacesOnR2,
         .awaited = false},
        {.name = "version report that nothing waits for", .record = Msg(msgid::Version, {4, 12, 1, 3}),
         .awaited = false},
        {.name = "output list with times out of range",
         .record = OutputList(0, {1u << 1, 0, 255}),
         .setUp = OtherTimesOnR1,
         .cells = {{0, OutputField::MomentaryTime, "1 sec"}, {0, OutputField::SupervisionTime, "250 min"}},
         .relaysChange = true},
        {.name = "indication mode on R2 releases its places",
         .record = OutputList(1, {6u << 1, 10, 20}),
         .setUp = TwoPlacesOnR2,
         .cells = {{4, PlaceField::Active, "0"}, {4, OutputFlag(1), "0"}, {4, PlaceField::NoOutput, "1"},
                   {6, PlaceField::Active, "0"}, {6, OutputFlag(1), "0"}, {6, PlaceField::NoOutput, "1"},
                   {1, OutputField::RelayMode, "Tamper"}},
         .changedRows = {4, 6},
         .relaysChange = true,
         .events = {"beep:error", std::string("box:") + kTwoReleased}},
        {.name = "device message while learning place 10",
         .record = deviceMessage,
         .learningPlace = 9,
         .cells = {{9, PlaceField::Id, "12A4F0"}, {9, PlaceField::Active, "1"}},
         .changedRows = {9}},
        {.name = "device message while not learning", .record = deviceMessage},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreFixture f;
        f.Reset();
        if (c.setUp)
            c.setUp(f);
        const std::vector<std::string> devicesBefore = PlaceRows(f);
        const std::vector<std::string> relaysBefore = OutputRows(f);
        const std::string statusBefore = f.core.StatusText();

        if (c.learningPlace >= 0) {
            f.core.OnPlaceSelected(c.learningPlace);
            f.host.onRefresh = [&](unsigned) {
                if (ConfiguratorTestPeer::LearningPlace(f.core) == c.learningPlace)
                    ConfiguratorTestPeer::HandleMessage(f.core, c.record);
            };
            f.core.OnLearnDevice();
            f.host.onRefresh = nullptr;
            EXPECT_EQ(ConfiguratorTestPeer::LearningPlace(f.core), -1);
        } else {
            if (c.awaited)
                ConfiguratorTestPeer::Await(f.core, c.record.id,
                                            c.record.id == msgid::DeviceList ? c.record.data[0] : -1);
            ConfiguratorTestPeer::HandleMessage(f.core, c.record);
        }

        EXPECT_EQ(f.core.StatusText(), statusBefore + c.statusAdded);
        for (const Cell& cell : c.cells) {
            const std::string text = std::visit([&](auto field) { return f.Field(cell.index, field); }, cell.field);
            EXPECT_EQ(text, cell.text) << (cell.field.index() == 0 ? "place " : "output ") << cell.index << " field "
                                       << std::visit([](auto field) { return static_cast<int>(field); }, cell.field);
        }
        const std::vector<std::string> devicesAfter = PlaceRows(f);
        for (std::size_t row = 0; row < devicesAfter.size(); ++row) {
            if (!c.changedRows.count(static_cast<int>(row))) {
                EXPECT_EQ(devicesAfter[row], devicesBefore[row]) << "device row " << row;
            }
        }
        if (!c.relaysChange) {
            EXPECT_EQ(OutputRows(f), relaysBefore);
        }
        EXPECT_EQ(f.host.events, c.events);
    }
}

}  // namespace
}  // namespace zuvo
