/*
 * Turns a configuration into two hand-over tables: the zone list, one Zone per place holding a
 * device, and the relay table, one line per output. Each table has a headings function and a
 * fields function that must list the same columns in the same order. ZoneListCsv and RelayTableCsv
 * join them through CsvLine, which passes each field through CsvField and ends each line in CRLF.
 */
#include "report/ZoneList.h"

#include "config/Tables.h"
#include "text/SafeText.h"

namespace zuvo {

std::vector<Zone> ZoneList(const Configuration& config)
{
    std::vector<Zone> zones;
    for (int row = 0; row < kDeviceRows; ++row) {
        const Place& place = config.places[static_cast<std::size_t>(row)];
        // Places without a device get no line, so the list is in place order but may have gaps in
        // its numbers.
        if (place.device.Empty())
            continue;
        Zone zone;
        // Rows count from 0 and places from 1.
        zone.place = PlaceText(row + 1);
        zone.id = DeviceIdText(place.device);
        zone.description = config.DescriptionAt(row);
        zone.active = place.active;
        zone.output = OutputChoiceText(place.OutputUsed());
        zone.supervision = place.supervised;
        zones.push_back(std::move(zone));
    }
    return zones;
}

const std::vector<std::string>& ZoneHeadings()
{
    // Built on the first call and kept, so the returned reference stays valid for the rest of the
    // program.
    static const std::vector<std::string> headings{"Place",  "Device ID", "Description",
                                                   "Active", "Output",    "Supervision"};
    return headings;
}

std::vector<std::string> ZoneFields(const Zone& zone)
{
    return {zone.place, zone.id, zone.description, YesNoText(zone.active), zone.output, YesNoText(zone.supervision)};
}

std::string CsvField(const std::string& text)
{
    return CsvCell(text);
}

namespace {

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i ? "," : "") + CsvField(fields[i]);
    return text + "\r\n";
}

}  // namespace

std::string ZoneListCsv(const std::vector<Zone>& zones)
{
    std::string csv = CsvLine(ZoneHeadings());
    for (const Zone& zone : zones)
        csv += CsvLine(ZoneFields(zone));
    return csv;
}

const std::vector<std::string>& RelayHeadings()
{
    // The four settings headings come from OutputFieldName, so renaming a field there renames its
    // column here.
    static const std::vector<std::string> headings{
        "Output", OutputFieldName(OutputField::NormallyOpen), OutputFieldName(OutputField::RelayMode),
        OutputFieldName(OutputField::MomentaryTime), OutputFieldName(OutputField::SupervisionTime)};
    return headings;
}

std::vector<std::string> RelayFields(int output, const Output& settings)
{
    return {OutputName(output), YesNoText(settings.normallyOpen), RelayModeText(settings.mode),
            MomentaryText(settings.momentarySeconds), SupervisionTimeText(settings.supervisionMinutes)};
}

std::string RelayTableCsv(const std::array<Output, kOutputs>& outputs)
{
    std::string csv = CsvLine(RelayHeadings());
    // Always kOutputs lines follow the heading, in output order, whether an output is used or not.
    for (int output = 0; output < kOutputs; ++output)
        csv += CsvLine(RelayFields(output, outputs[static_cast<std::size_t>(output)]));
    return csv;
}

}  // namespace zuvo
