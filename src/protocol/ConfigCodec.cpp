/*
 * Converts the Configuration value to and from three carriers. Frames hold places as the 32-bit
 * device entries and outputs as the 3-byte output entries of Messages. The two CellTables are read
 * through the same entries. A file is applied onto freshly reset tables and then read back from
 * them. PlaceEntry, PlaceFromEntry, EncodeOutput and OutputFromEntry are the only crossings
 * between a Place or Output and its entry, so frames and tables share one encoding.
 */
#include "protocol/ConfigCodec.h"

#include "config/ConfigFile.h"
#include "config/Tables.h"
#include "protocol/Messages.h"
#include "protocol/TableCodec.h"

namespace zuvo {

namespace {

std::uint32_t PlaceEntry(const Place& place)
{
    DeviceEntry entry;
    // Masking to 24 and 3 bits keeps serial and key inside their fields of the entry.
    entry.serial = place.device.serial & 0x00FFFFFFu;
    entry.keyNumber = place.device.key & 0x7u;
    entry.output = place.OutputUsed();
    entry.active = place.active;
    entry.supervision = place.supervised;
    return EncodeDeviceEntry(entry);
}

Place PlaceFromEntry(std::uint32_t value)
{
    const DeviceEntry entry = DecodeDeviceEntry(value);
    Place place;
    place.device = {entry.serial, static_cast<std::uint8_t>(entry.keyNumber)};
    place.active = entry.active;
    place.output = static_cast<std::uint8_t>(entry.output);
    place.supervised = entry.supervision;
    return place;
}

void EncodeOutput(const Output& output, std::uint8_t* threeBytes)
{
    OutputEntry entry;
    entry.normallyOpen = output.normallyOpen;
    entry.modeCode = output.mode & 7u;
    // Both times are clamped here, and EncodeOutputEntry then keeps only their low 8 bits.
    entry.momentaryTime = static_cast<unsigned>(ClampTime(output.momentarySeconds));
    entry.supervisionTime = static_cast<unsigned>(ClampTime(output.supervisionMinutes));
    EncodeOutputEntry(entry, threeBytes);
}

Output OutputFromEntry(const std::uint8_t* threeBytes)
{
    const OutputEntry entry = DecodeOutputEntry(threeBytes);
    Output output;
    output.normallyOpen = entry.normallyOpen;
    // The decoded values are masked and clamped again, so a received entry ends up in the same
    // ranges as an edited one.
    output.mode = static_cast<std::uint8_t>(entry.modeCode & 7u);
    output.momentarySeconds = ClampTime(static_cast<int>(entry.momentaryTime));
    output.supervisionMinutes = ClampTime(static_cast<int>(entry.supervisionTime));
    return output;
}

}  // namespace

RFMSG DeviceListMessage(const Configuration& config, int list)
{
    // Zero-initialised, so data bytes past the entries are zero.
    RFMSG msg{};
    msg.id = msgid::SendDeviceList;
    msg.dataLen = kDeviceListDataLen;
    msg.data[0] = static_cast<std::uint8_t>(list);
    // Place k of list L goes little-endian at bytes 1+4k..4+4k. With 60 places per list, list 1
    // covers places 60..119 at bytes 1..240. list must already be in range, because it is not
    // checked here.
    for (int k = 0; k < kPlacesPerList; ++k)
        WriteDeviceEntryValue(PlaceEntry(config.places[static_cast<std::size_t>(list * kPlacesPerList + k)]),
                              &msg.data[1 + 4 * k]);
    return msg;
}

RFMSG OutputListMessage(const Configuration& config)
{
    RFMSG msg{};
    msg.id = msgid::SendOutputConfig;
    msg.dataLen = kOutputListDataLen;
    for (int output = 0; output < kOutputs; ++output)
        EncodeOutput(config.outputs[static_cast<std::size_t>(output)], &msg.data[3 * output]);
    return msg;
}

bool ReadDeviceListMessage(const RFMSG& msg, Configuration& config)
{
    // Both checks come before any write, so a rejected frame leaves config as it was.
    if (msg.dataLen < kDeviceListDataLen || msg.data[0] >= kPlaces / kPlacesPerList)
        return false;
    const int list = msg.data[0];
    for (int k = 0; k < kPlacesPerList; ++k)
        config.places[static_cast<std::size_t>(list * kPlacesPerList + k)] =
            PlaceFromEntry(ReadDeviceEntryValue(&msg.data[1 + 4 * k]));
    return true;
}

bool ReadOutputListMessage(const RFMSG& msg, Configuration& config)
{
    if (msg.dataLen < kOutputListDataLen)
        return false;
    for (int output = 0; output < kOutputs; ++output)
        config.outputs[static_cast<std::size_t>(output)] = OutputFromEntry(&msg.data[3 * output]);
    return true;
}

std::optional<ReceiverVersion> ReadVersionMessage(const RFMSG& msg)
{
    if (msg.dataLen < kVersionDataLen)
        return std::nullopt;
    // The byte order is 1, 0, 3, 2, the same order FormatLogText prints as the software version
    // d(1).d(0) and the hardware version d(3).d(2).
    return ReceiverVersion{msg.data[1], msg.data[0], msg.data[3], msg.data[2]};
}

DeviceId DeviceAtRow(const CellTable& devices, int row)
{
    // Reading through the row's entry value parses the ID cell exactly as a place's would be.
    const DeviceEntry entry = DecodeDeviceEntry(DeviceEntryFromRow(devices, row));
    return {entry.serial, static_cast<std::uint8_t>(entry.keyNumber)};
}

Configuration ConfigurationFromTables(const CellTable& devices, const CellTable& relays,
                                      const BoundDescriptions& descriptions)
{
    Configuration config;
    for (int row = 0; row < kDeviceRows; ++row) {
        const Place& place = config.places[static_cast<std::size_t>(row)] = PlaceFromEntry(DeviceEntryFromRow(devices, row));
        const auto formatted = PlaceFieldTexts(place);
        // The decoded place is formatted back. Any cell whose text differs from that formatted
        // form is kept in placeTexts under its row and column, so the file's own wording survives
        // a round trip.
        for (int column = devcol::Id; column < devcol::Count; ++column)
            if (std::string text = devices.GetCellText(row, column); text != formatted[static_cast<std::size_t>(column)])
                config.file.placeTexts[{row, column}] = std::move(text);
    }
    for (int output = 0; output < kOutputs; ++output) {
        std::uint8_t entry[3] = {};
        OutputEntryFromColumn(relays, output, entry);
        const Output& out = config.outputs[static_cast<std::size_t>(output)] = OutputFromEntry(entry);
        const auto formatted = OutputFieldTexts(out);
        // Relays work the same way, except that an output is a column and its fields are rows.
        for (int row = 0; row < relayrow::Count; ++row)
            if (std::string text = relays.GetCellText(row, relaycol::Output(output));
                text != formatted[static_cast<std::size_t>(row)])
                config.file.outputTexts[{output, row}] = std::move(text);
    }
    config.descriptions = descriptions;
    return config;
}

void ShowPlace(const Place& place, CellTable& devices, int row)
{
    // When the place's output number is above kOutputs, it is ORed into the output field at bit 27
    // on top of the encoded entry, so the row still shows that number.
    WriteDeviceEntryToRow(PlaceEntry(place) | (place.output > kOutputs ? std::uint32_t{place.output} << 27 : 0u),
                          devices, row);
}

void ShowOutput(const Output& output, CellTable& relays, int index)
{
    std::uint8_t entry[3] = {};
    EncodeOutput(output, entry);
    WriteOutputEntryToColumn(entry, relays, index);
}

void ShowConfiguration(const Configuration& config, CellTable& devices, CellTable& relays)
{
    for (int row = 0; row < kDeviceRows; ++row) {
        // PlaceTexts and OutputTexts supply the file's kept texts where they exist, or the
        // formatted values otherwise.
        const auto texts = PlaceTexts(config, row);
        for (int column = devcol::Id; column < devcol::Count; ++column)
            devices.SetCellText(row, column, texts[static_cast<std::size_t>(column)]);
    }
    for (int output = 0; output < kOutputs; ++output) {
        const auto texts = OutputTexts(config, output);
        for (int row = 0; row < relayrow::Count; ++row)
            relays.SetCellText(row, relaycol::Output(output), texts[static_cast<std::size_t>(row)]);
    }
}

Configuration ConfigurationFromFile(const IniFile& file)
{
    CellTable devices, relays;
    BuildDeviceTable(devices);
    BuildRelayTable(relays);
    // The file is applied over reset tables, so fields the file does not name keep a new
    // configuration's values.
    ResetConfiguration(devices, relays);
    PlaceDescriptions texts{};
    ApplyConfigFile(file, devices, relays, texts);
    BoundDescriptions descriptions{};
    for (int row = 0; row < kDeviceRows; ++row)
        descriptions[static_cast<std::size_t>(row)] = {texts[static_cast<std::size_t>(row)], DeviceAtRow(devices, row)};
    Configuration config = ConfigurationFromTables(devices, relays, descriptions);
    // The value keeps a shared, read-only copy of the file's lines.
    config.file.lines = std::make_shared<const IniFile>(file);
    return config;
}

}  // namespace zuvo
