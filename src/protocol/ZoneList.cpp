#include "protocol/ZoneList.h"

#include "config/Tables.h"
#include "protocol/Compaction.h"

namespace zuvo {

std::vector<Zone> ZoneList(const CellTable& devices, const PlaceDescriptions& descriptions)
{
    std::vector<Zone> zones;
    for (int row = 0; row < kDeviceRows && row < devices.RowCount(); ++row) {
        Zone zone;
        zone.id = devices.GetCellText(row, devcol::Id);
        if (IsEmptyPlaceId(zone.id))
            continue;
        zone.place = PlaceText(row + 1);
        zone.description = descriptions[static_cast<std::size_t>(row)];
        zone.active = devices.GetCellText(row, devcol::Active) == "1";
        zone.supervision = devices.GetCellText(row, devcol::Supervision) == "1";
        zone.output = "None";
        for (int output = 0; output < kOutputs; ++output)
            if (devices.GetCellText(row, devcol::Output(output)) == "1") {
                zone.output = OutputName(output);
                break;
            }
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
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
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
