// zuvo-cli show: the tables of a configuration file, as text or JSON, or its
// zone list as CSV.
#include "cli/Commands.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/ConfigFiles.h"
#include "cli/Output.h"
#include "config/Tables.h"
#include "report/ZoneList.h"

namespace zuvo::cli {

namespace {

// A table as rows of texts, as the program's grids show them.
using Rows = std::vector<std::vector<std::string>>;

// Builds one row per place, kDeviceRows in all: the place's number text first, then one text for
// each field in kAllPlaceFields order, so column f+1 holds field f.
Rows DeviceRows(const Configuration& config)
{
    Rows rows;
    for (int place = 0; place < kDeviceRows; ++place) {
        std::vector<std::string> row{PlaceText(place + 1)};
        for (PlaceField field : kAllPlaceFields)
            row.push_back(PlaceFieldText(config.places[static_cast<std::size_t>(place)], field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the table the other way round from DeviceRows: one row per output setting, its name
// first, then one column for each entry of config.outputs.
Rows RelayRows(const Configuration& config)
{
    Rows rows;
    for (OutputField field : kAllOutputFields) {
        std::vector<std::string> row{OutputFieldName(field)};
        for (const Output& output : config.outputs)
            row.push_back(OutputFieldText(output, field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Prints the rows as a JSON array of arrays, indented to sit under a key of the object CmdShow
// opens. No newline or comma follows the closing bracket, so the caller adds what comes next; an
// empty table prints "[" then a newline and "  ]".
void PrintJsonRows(const Rows& rows)
{
    std::cout << "[";
    for (std::size_t row = 0; row < rows.size(); ++row) {
        std::cout << (row ? ",\n    [" : "\n    [");
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            std::cout << (column ? "," : "") << JsonString(rows[row][column]);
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
    // A file that cannot be loaded ends the command with the usage status, before any session or
    // log is made.
    const std::optional<IniFile> configuration = LoadConfiguration(file);
    if (!configuration)
        return kExitUsage;
    Session session(args);
    Configurator& core = session.Core();
    // The host is set quiet before OpenConfig runs through it.
    session.Host().SetQuiet(true);
    core.OpenConfig(file, *configuration);

    const Configuration& config = core.CurrentConfiguration();
    const Rows devices = DeviceRows(config);
    const Rows relays = RelayRows(config);
    // CSV takes only the zone list of the configuration, not the tables built above.
    if (args.csv) {
        std::cout << ZoneListCsv(ZoneList(core.CurrentConfiguration()));
        return kExitOk;
    }
    if (args.json) {
        std::cout << "{\n  \"devices\": ";
        PrintJsonRows(devices);
        std::cout << ",\n  \"relays\": ";
        PrintJsonRows(relays);
        std::cout << ",\n  \"descriptions\": {";
        bool first = true;
        // Descriptions are keyed by the place number counted from 1, as a string, and empty ones
        // are left out. For example, if only the third place has a description, the output is
        // {"3": "..."}, and with none it is {}.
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

    // The text form prints the relay table first: a 16-wide name column, then one 12-wide column
    // for each output.
    std::printf("%-16s", "Parameter");
    for (int output = 0; output < kOutputs; ++output)
        std::printf(" %-12s", OutputName(output));
    std::printf("\n");
    for (const std::vector<std::string>& texts : relays) {
        // The setting's name, then one text for each output.
        std::printf("%-16s", TerminalText(texts[0]).c_str());
        for (int output = 0; output < kOutputs; ++output)
            std::printf(" %-12s", TerminalText(texts[static_cast<std::size_t>(output) + 1]).c_str());
        std::printf("\n");
    }
    std::printf("\n%-4s %-10s %-6s %-6s %-11s %s\n", "##", "ID", "Active", "Output", "Supervision",
                "Description");
    for (int row = 0; row < kDeviceRows; ++row) {
        const std::vector<std::string>& texts = devices[static_cast<std::size_t>(row)];
        // An output number above kOutputs has no name to show and prints as "?"; 0 up to kOutputs
        // go through OutputChoiceText.
        const unsigned used = config.places[static_cast<std::size_t>(row)].output;
        const std::string output = used <= kOutputs ? OutputChoiceText(used) : "?";
        // Texts from the file: escape sequences in them must not reach the terminal.
        // The place's number, then its fields in order.
        const auto field = [&texts](PlaceField f) { return TerminalText(texts[static_cast<std::size_t>(f) + 1]); };
        // Every text is passed through TerminalText, and each temporary's c_str stays valid until
        // printf returns, since the temporaries last to the end of the full expression.
        std::printf("%-4s %-10s %-6s %-6s %-11s %s\n", TerminalText(texts[0]).c_str(),
                    field(PlaceField::Id).c_str(), field(PlaceField::Active).c_str(),
                    TerminalText(output).c_str(), field(PlaceField::Supervision).c_str(),
                    TerminalText(core.Description(row)).c_str());
    }
    return kExitOk;
}

}  // namespace zuvo::cli
