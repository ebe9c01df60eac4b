/*
 * Turns a list of differences into one line each, with at most maxLines lines.
 */
#include "core/Comparison.h"

#include "config/Tables.h"

namespace zuvo {

std::string DifferencesText(const std::vector<Difference>& differences, std::size_t maxLines)
{
    std::string text;
    std::size_t shown = 0;
    for (const Difference& d : differences) {
        // With maxLines 2 and 5 differences, two lines are written and then "... and 3 more".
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
