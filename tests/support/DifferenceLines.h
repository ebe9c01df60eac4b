// Differences as one line each, "where field a|b" (flags as digits), for
// comparing with a test's expected list.
#pragma once

#include <string>
#include <vector>

#include "config/Difference.h"

namespace zuvo::test {

inline std::string DifferenceLine(const Difference& difference)
{
    const DifferenceText t = DifferenceTexts(difference, FlagWords::Digits);
    return t.where + " " + t.field + " " + t.a + "|" + t.b;
}

inline std::vector<std::string> DifferenceLines(const std::vector<Difference>& differences)
{
    std::vector<std::string> lines;
    for (const Difference& d : differences)
        lines.push_back(DifferenceLine(d));
    return lines;
}

}  // namespace zuvo::test
