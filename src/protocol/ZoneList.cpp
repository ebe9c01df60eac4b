/*
 * Builds the zone list from a configuration, one Zone per place whose device is not empty, and
 * turns it into CSV text. ZoneHeadings and ZoneFields give the same six columns in the same order,
 * and ZoneListCsv joins them into lines through CsvField.
 */
#include "protocol/ZoneList.h"

#include "config/Tables.h"
#include "text/SafeText.h"

namespace zuvo {

std::vector<Zone> ZoneList(const Configuration& config)
{
    std::vector<Zone> zones;
    for (int row = 0; row < kDeviceRows; ++row) {
        const Place& place = config.places[static_cast<std::size_t>(row)];
        // Empty places are skipped, so the list can be shorter than kDeviceRows; each zone keeps
        // its own place number.
        if (place.device.Empty())
            continue;
        Zone zone;
        // Places are numbered from 1, so row 0 becomes PlaceText(1).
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
    static const std::vector<std::string> headings{"Place",  "Device ID", "Description",
                                                   "Active", "Output",    "Supervision"};
    return headings;
}

std::vector<std::string> ZoneFields(const Zone& zone)
{
    return {zone.place, zone.id, zone.description, zone.active ? "Yes" : "No", zone.output,
            zone.supervision ? "Yes" : "No"};
}

std::string CsvField(const std::string& text)
{
    return CsvCell(text);
}

std::string ZoneListCsv(const std::vector<Zone>& zones)
{
    auto line = [](const std::vector<std::string>& fields) {
        std::string text;
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i ? "," : "") + CsvField(fields[i]);
        return text + "\r\n";
    };
    std::string csv = line(ZoneHeadings());
    for (const Zone& zone : zones)
        csv += line(ZoneFields(zone));
    return csv;
}

}  // namespace zuvo
