/*
 * Writes a list of compared differences in one of two forms: tab-separated lines with each text
 * passed through TerminalText, or a JSON array of objects with each text passed through
 * JsonString. Both forms first turn each difference into its four texts with DifferenceTexts, with
 * flags as digits.
 */
#include "cli/Output.h"

#include <iostream>

namespace zuvo::cli {

void PrintDifferences(const std::vector<Difference>& differences, bool json, std::ostream& out)
{
    if (!json) {
        for (const Difference& difference : differences) {
            const DifferenceText d = DifferenceTexts(difference, FlagWords::Digits);
            out << TerminalText(d.where) << '\t' << TerminalText(d.field) << '\t' << TerminalText(d.a) << '\t'
                << TerminalText(d.b) << '\n';
        }
        return;
    }
    out << "[";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const DifferenceText d = DifferenceTexts(differences[i], FlagWords::Digits);
        out << (i ? ",\n  " : "\n  ") << "{\"where\": " << JsonString(d.where)
                  << ", \"field\": " << JsonString(d.field) << ", \"a\": " << JsonString(d.a)
                  << ", \"b\": " << JsonString(d.b) << "}";
    }
    // An empty list prints "[]" on one line; otherwise the closing bracket goes on a line of its
    // own after the last object.
    out << (differences.empty() ? "]\n" : "\n]\n");
}

}  // namespace zuvo::cli
