// zuvo-cli show: the tables of a configuration file, as text or JSON, or its
// zone list as CSV.
#include "cli/Commands.h"

#include <cstdio>
#include <iostream>

#include "cli/ConfigFiles.h"
#include "cli/Output.h"
#include "config/Tables.h"
#include "core/Comparison.h"
#include "protocol/ZoneList.h"

namespace zuvo::cli {

namespace {

void PrintJsonRows(const CellTable& table, int rows, int columns)
{
    std::cout << "[";
    for (int row = 0; row < rows; ++row) {
        std::cout << (row ? ",\n    [" : "\n    [");
        for (int column = 0; column < columns; ++column)
            std::cout << (column ? "," : "") << JsonString(table.GetCellText(row, column));
        std::cout << "]";
    }
    std::cout << "\n  ]";
}

}  // namespace

int CmdShow(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"show needs exactly one configuration FILE"};
    if (args.json && args.csv)
        throw UsageError{"give either --json or --csv, not both"};
    const std::string file = args.positional[0];
    const std::optional<IniFile> configuration = LoadConfiguration(file);
    if (!configuration)
        return kExitUsage;
    Session session(args);
    Configurator& core = session.Core();
    BuildDeviceTable(core.DeviceTable());
    BuildRelayTable(core.RelayTable());
    session.Host().SetQuiet(true);
    core.OpenConfig(file, *configuration);

    const CellTable& devices = core.DeviceTable();
    const CellTable& relays = core.RelayTable();
    if (args.csv) {
        std::cout << ZoneListCsv(ZoneList(core.CurrentConfiguration()));
        return kExitOk;
    }
    if (args.json) {
        std::cout << "{\n  \"devices\": ";
        PrintJsonRows(devices, kDeviceRows, devcol::Count);
        std::cout << ",\n  \"relays\": ";
        PrintJsonRows(relays, relayrow::Count, relaycol::Count);
        std::cout << ",\n  \"descriptions\": {";
        bool first = true;
        for (int row = 0; row < kDeviceRows; ++row) {
            const std::string& text = core.Description(row);
            if (text.empty())
                continue;
            std::cout << (first ? "\n    " : ",\n    ") << JsonString(std::to_string(row + 1)) << ": "
                      << JsonString(text);
            first = false;
        }
        std::cout << (first ? "}" : "\n  }") << "\n}\n";
        return kExitOk;
    }

    std::printf("%-16s", "Parameter");
    for (int output = 0; output < kOutputs; ++output)
        std::printf(" %-12s", OutputName(output));
    std::printf("\n");
    for (int row = 0; row < relayrow::Count; ++row) {
        std::printf("%-16s", TerminalText(relays.GetCellText(row, 0)).c_str());
        for (int output = 0; output < kOutputs; ++output)
            std::printf(" %-12s", TerminalText(relays.GetCellText(row, relaycol::Output(output))).c_str());
        std::printf("\n");
    }
    std::printf("\n%-4s %-10s %-6s %-6s %-11s %s\n", "##", "ID", "Active", "Output", "Supervision",
                "Description");
    for (int row = 0; row < kDeviceRows; ++row) {
        std::string output = "?";
        for (int column = devcol::None; column <= devcol::Trbl; ++column)
            if (devices.GetCellText(row, column) == "1") {
                output = devices.GetColumn(column).heading;
                break;
            }
        // Texts from the file: escape sequences in them must not reach the terminal.
        std::printf("%-4s %-10s %-6s %-6s %-11s %s\n", TerminalText(devices.GetCellText(row, devcol::Place)).c_str(),
                    TerminalText(devices.GetCellText(row, devcol::Id)).c_str(),
                    TerminalText(devices.GetCellText(row, devcol::Active)).c_str(), TerminalText(output).c_str(),
                    TerminalText(devices.GetCellText(row, devcol::Supervision)).c_str(),
                    TerminalText(core.Description(row)).c_str());
    }
    return kExitOk;
}

}  // namespace zuvo::cli
