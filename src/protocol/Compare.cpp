#include "protocol/Compare.h"

#include <array>
#include <cstdint>

#include "config/Tables.h"
#include "protocol/Compaction.h"
#include "protocol/Messages.h"
#include "protocol/TableCodec.h"

namespace zuvo {

namespace {

// One side as the receiver would keep it: device entries in the places the
// compaction gives them, with the descriptions moved along.
struct Stored {
    std::vector<std::uint32_t> devices;
    std::vector<std::string> descriptions;
    std::vector<std::array<std::uint8_t, 3>> outputs;
};

Stored StoredForm(const ConfigTables& side)
{
    CellTable devices = side.devices;
    const std::vector<int> moved = CompactDeviceTable(devices);
    Stored stored;
    stored.descriptions.assign(kDeviceRows, {});
    for (std::size_t old = 0; old < moved.size() && old < side.descriptions.size(); ++old)
        if (moved[old] >= 0 && moved[old] < kDeviceRows)
            stored.descriptions[static_cast<std::size_t>(moved[old])] = side.descriptions[old];
    for (int row = 0; row < kDeviceRows; ++row)
        stored.devices.push_back(DeviceEntryFromRow(devices, row));
    for (int output = 0; output < kOutputs; ++output) {
        std::array<std::uint8_t, 3> entry{};
        OutputEntryFromColumn(side.relays, output, entry.data());
        stored.outputs.push_back(entry);
    }
    return stored;
}

std::string OutputText(unsigned output)
{
    if (output == 0)
        return "None";
    if (output <= static_cast<unsigned>(kOutputs))
        return OutputName(static_cast<int>(output) - 1);
    return "?" + std::to_string(output);
}

const char* Flag(bool on)
{
    return on ? "1" : "0";
}

void Add(std::vector<Difference>& out, const std::string& where, const std::string& field, const std::string& a,
         const std::string& b)
{
    if (a != b)
        out.push_back({where, field, a, b});
}

}  // namespace

ConfigTables::ConfigTables()
{
    BuildDeviceTable(devices);
    BuildRelayTable(relays);
    ResetConfiguration(devices, relays);
}

ConfigTables ConfigTablesFromFile(const IniFile& file)
{
    ConfigTables tables;
    ApplyConfigFile(file, tables.devices, tables.relays, tables.descriptions);
    tables.withDescriptions = true;
    return tables;
}

std::vector<Difference> CompareConfigurations(const ConfigTables& a, const ConfigTables& b)
{
    const Stored sa = StoredForm(a);
    const Stored sb = StoredForm(b);
    const bool descriptions = a.withDescriptions && b.withDescriptions;
    std::vector<Difference> out;
    for (int row = 0; row < kDeviceRows; ++row) {
        const std::size_t r = static_cast<std::size_t>(row);
        const DeviceEntry ea = DecodeDeviceEntry(sa.devices[r]);
        const DeviceEntry eb = DecodeDeviceEntry(sb.devices[r]);
        const std::string place = PlaceText(row + 1);
        Add(out, place, "ID", DeviceIdText(ea.serial, ea.keyNumber), DeviceIdText(eb.serial, eb.keyNumber));
        Add(out, place, "Active", Flag(ea.active), Flag(eb.active));
        Add(out, place, "Output", OutputText(ea.output), OutputText(eb.output));
        Add(out, place, "Supervision", Flag(ea.supervision), Flag(eb.supervision));
        if (descriptions)
            Add(out, place, "Description", sa.descriptions[r], sb.descriptions[r]);
    }
    // The texts the relay table shows for each entry, so both sides read alike.
    CellTable ra = a.relays, rb = b.relays;
    for (int output = 0; output < kOutputs; ++output) {
        const std::size_t o = static_cast<std::size_t>(output);
        WriteOutputEntryToColumn(sa.outputs[o].data(), ra, output);
        WriteOutputEntryToColumn(sb.outputs[o].data(), rb, output);
        for (int row = 0; row < relayrow::Count; ++row)
            Add(out, OutputName(output), ra.GetCellText(row, relaycol::Parameter),
                ra.GetCellText(row, relaycol::Output(output)), rb.GetCellText(row, relaycol::Output(output)));
    }
    return out;
}

}  // namespace zuvo
