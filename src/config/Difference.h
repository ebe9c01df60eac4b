// How two configurations differ, field by field.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/Configuration.h"

namespace zuvo {

struct Difference {
    std::string where;  // place "001".."180" or output "R1".."TRBL"
    std::string field;  // "ID", "Active", "Output", "Supervision", "Description" or a relay row's name
    std::string a, b;   // the field's value on each side; a flag as "1" or "0"
    // A yes/no field's two values, for a front end that words them its own way.
    struct Flags {
        bool a = false, b = false;
        bool operator==(const Flags&) const = default;
    };
    std::optional<Flags> flags;
};

enum class CompareDescriptions { No, Yes };
// The fields' values, places first (in place order), then outputs; the
// file's content never counts (see FileOnlyDifferences).
std::vector<Difference> Differences(const Configuration& a, const Configuration& b,
                                    CompareDescriptions descriptions = CompareDescriptions::No);

// What only the file's content tells apart: a field whose texts differ
// although its values are the same (an unknown relay mode against "Not
// Active", "300 sec" against "250 sec"), then, where "where" is "File",
// the file's other lines (sections, keys, comments, encoding).
std::vector<Difference> FileOnlyDifferences(const Configuration& a, const Configuration& b);

}  // namespace zuvo
