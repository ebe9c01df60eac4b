#include "core/Comparison.h"

#include "config/Tables.h"

namespace zuvo {

namespace {
constexpr const char* kVersionMark = "ZUVO ver. ";
}  // namespace

ConfigTables CurrentTables(Configurator& core, bool withDescriptions)
{
    ConfigTables tables;
    tables.devices = core.DeviceTable();
    tables.relays = core.RelayTable();
    for (int row = 0; row < kDeviceRows; ++row)
        tables.descriptions[static_cast<std::size_t>(row)] = core.Description(row);
    tables.withDescriptions = withDescriptions;
    return tables;
}

std::string ReceiverVersion(const Configurator& core)
{
    const std::string& status = core.StatusText();
    const std::size_t at = status.find(kVersionMark);
    if (!core.IsConnected() || at == std::string::npos)
        return {};
    const std::size_t end = status.find('\n', at);
    return status.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string DifferencesText(const std::vector<Difference>& differences, std::size_t maxLines)
{
    std::string text;
    std::size_t shown = 0;
    for (const Difference& d : differences) {
        if (shown++ == maxLines) {
            text += "... and " + std::to_string(differences.size() - maxLines) + " more\n";
            break;
        }
        text += d.where + ": " + d.field + " " + (d.a.empty() ? "\"\"" : d.a) + " / " +
                (d.b.empty() ? "\"\"" : d.b) + "\n";
    }
    return text;
}

}  // namespace zuvo
