// Replies that are cut short or answer another list than the one asked for:
// the read-out fails as a communication problem and nothing of it stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "ChainSupport.h"
#include "ConfiguratorTestPeer.h"
#include "ScriptedHost.h"
#include "CoreFields.h"
#include "core/Configurator.h"
#include "config/Tables.h"
#include "protocol/Messages.h"

namespace zuvo::test {
namespace {


// A whole reply to each request; every place of list L holds device 0x2L0001.
std::vector<std::uint8_t> WholeReply(const RFMSG& request)
{
    // Each request gets the frame a healthy receiver would send. The cases below swap out one kind
    // of reply and keep the rest whole, so only that kind can make the read-out fail.
    switch (request.id) {
    case msgid::Version:
        return Frame(msgid::Version, {3, 1, 0, 2});
    case msgid::DeviceList: {
        // Byte 0 echoes the list number asked for, and kPlacesPerList entries of four bytes each
        // follow from offset 1 + 4*k.
        std::vector<std::uint8_t> data(kDeviceListDataLen, 0);
        data[0] = request.data[0];
        for (int k = 0; k < kPlacesPerList; ++k) {
            DeviceEntry entry;
            // The list number lands in bits 16 and up. List 1 gives 0x200001 + 0x10000 = 0x210001,
            // which is the "210001" the whole case expects at row 70.
            entry.serial = 0x200001u + (static_cast<std::uint32_t>(request.data[0]) << 16);
            entry.active = true;
            WriteDeviceEntryValue(EncodeDeviceEntry(entry), &data[static_cast<std::size_t>(1 + 4 * k)]);
        }
        return Frame(msgid::DeviceList, data);
    }
    case msgid::OutputConfig:
        // Every byte is 0x02: bit 0 is clear and the mode bits give (0x02 >> 1) & 7 = 1, which the
        // whole case expects to read as "Open/Close" at output 2.
        return Frame(msgid::OutputConfig, std::vector<std::uint8_t>(kOutputListDataLen, 0x02));
    default:
        // Any other request id gets an empty vector.
        return {};
    }
}

// WholeReply with the frame of one kind of request replaced.
ScriptedReceiver::Reply Except(std::uint8_t id, std::function<std::vector<std::uint8_t>(const RFMSG&)> other)
{
    // id and other are captured by value, so the returned reply stays usable after Except has
    // returned.
    return [id, other](const RFMSG& request) { return request.id == id ? other(request) : WholeReply(request); };
}

std::vector<std::uint8_t> DeviceListWithData(std::vector<std::uint8_t> data)
{
    return Frame(msgid::DeviceList, std::move(data));
}

struct Case {
    const char* name;
    ScriptedReceiver::Reply reply;
    bool complete;
};

TEST(IncompleteReadOut, OnlyWholeRepliesToTheRequestAskedCountAndNothingOfAFailedOneStays)
{
    const Case cases[] = {
        {"whole replies", WholeReply, true},
        {"every list answered as list 0", Except(msgid::DeviceList,
                                                 [](const RFMSG&) {
                                                     // Value-initialized, so data[0] is 0 and WholeReply
                                                     // builds a valid list 0 whatever list the real
                                                     // request asked for.
                                                     RFMSG list0{};
                                                     list0.id = msgid::DeviceList;
                                                     list0.dataLen = 1;
                                                     return WholeReply(list0);
                                                 }),
         false},
        {"list number 7", Except(msgid::DeviceList,
                                 [](const RFMSG&) {
                                     std::vector<std::uint8_t> data(kDeviceListDataLen, 0);
                                     // List number 7 comes back whatever number the request
                                     // carried, and every entry stays zero.
                                     data[0] = 7;
                                     return DeviceListWithData(data);
                                 }),
         false},
        {"list holding only its number",
         Except(msgid::DeviceList, [](const RFMSG& r) { return DeviceListWithData({r.data[0]}); }), false},
        {"list one entry short", Except(msgid::DeviceList,
                                        [](const RFMSG& r) {
                                            // Four bytes fewer is exactly one entry missing, while
                                            // the list number is still the one asked for.
                                            std::vector<std::uint8_t> data(kDeviceListDataLen - 4, 0);
                                            data[0] = r.data[0];
                                            return DeviceListWithData(data);
                                        }),
         false},
        {"empty version reply", Except(msgid::Version, [](const RFMSG&) { return Frame(msgid::Version); }),
         false},
        {"output list cut short", Except(msgid::OutputConfig,
                                         [](const RFMSG&) {
                                             // One byte fewer than a whole output list.
                                             return Frame(msgid::OutputConfig,
                                                          std::vector<std::uint8_t>(kOutputListDataLen - 1, 0));
                                         }),
         false},
    };
    // Each case builds its own directory, receiver, host and core, so nothing of one case's
    // tables, boxes or counters reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ScriptedReceiver receiver(c.reply);
        // An ASSERT here ends the whole test, not just this case.
        ASSERT_TRUE(receiver.Ok());
        // A question nobody scripted is answered No.
        ScriptedHost host{Answer::No};
        auto core = StartedCore(host, dir, receiver.PortPath());
        // What the tables held before connecting must survive a failed read-out.
        test::SetField(*core, 70, PlaceField::Id, "ABCDEF");
        test::SetField(*core, 2, OutputField::RelayMode, "Toggle");

        core->OnConnect();
        host.Drain();

        // A failed read-out still leaves the line connected; only IsReadOutComplete and the
        // problem box tell the cases apart.
        EXPECT_TRUE(core->IsConnected());
        EXPECT_EQ(core->IsReadOutComplete(), c.complete);
        EXPECT_EQ(host.CountBoxes(kCommunicationProblem), c.complete ? 0u : 1u);
        if (c.complete) {
            EXPECT_EQ(test::FieldText(*core, 70, PlaceField::Id), "210001");
            EXPECT_EQ(test::FieldText(*core, 2, OutputField::RelayMode), "Open/Close");
            core->Shutdown();
            continue;
        }
        // Row 0 stays blank even in cases where a reply for list 0 came back whole before a later
        // reply broke, so a partly read set is dropped and not kept.
        EXPECT_EQ(test::FieldText(*core, 0, PlaceField::Id), kEmptyId);
        EXPECT_EQ(test::FieldText(*core, 70, PlaceField::Id), "ABCDEF");
        EXPECT_EQ(test::FieldText(*core, 2, OutputField::RelayMode), "Toggle");

        // Neither a send nor a learn may follow: the tables are not the receiver's.
        const std::size_t boxes = host.boxes.size();
        core->OnPlaceSelected(3);
        core->OnSetConfiguration();
        core->OnLearnDevice();
        core->SendConfiguration();
        host.Drain();
        // The three commands after the selection give three new boxes, all captioned Error!. The
        // exact count catches a command that passes silently or reports twice.
        ASSERT_EQ(host.boxes.size(), boxes + 3);
        for (std::size_t i = boxes; i < host.boxes.size(); ++i)
            EXPECT_EQ(host.boxes[i].caption, "Error!") << host.boxes[i].text;
        const auto requests = receiver.Requests();
        // No send frame of either kind reached the receiver, and LearningPlace -1 means no
        // learning was started.
        EXPECT_EQ(std::count(requests.begin(), requests.end(), msgid::SendDeviceList), 0);
        EXPECT_EQ(std::count(requests.begin(), requests.end(), msgid::SendOutputConfig), 0);
        EXPECT_EQ(ConfiguratorTestPeer::LearningPlace(*core), -1);
        core->Shutdown();
    }
}

}  // namespace
}  // namespace zuvo::test
