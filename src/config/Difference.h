// How two configurations differ, field by field: a value, worded only where
// it is shown (DifferenceTexts).
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "config/Configuration.h"
#include "config/IniFile.h"

namespace zuvo {

struct Difference {
    enum class Kind { Place, Output, File };
    // What a place shows beside the fields of its device line: the output it
    // drives (read from its flags) and its description.
    enum class PlaceAspect { Output, Description };
    // What a file holds beside the fields: its encoding, and the first of its
    // other lines (sections, keys, comments) where two files part.
    enum class FileAspect { Encoding, OtherLine };
    using Field = std::variant<PlaceField, PlaceAspect, OutputField, FileAspect>;
    // One side's value. A flag; a device (serial and key: how a key 0 is
    // written is no difference); a number the field gives its meaning (the
    // output a place drives, 0 for none; a relay mode's code; a time as it
    // stands); a file's encoding; a text (a description, a line, or a field
    // as a file wrote it where only the texts differ).
    using Value = std::variant<bool, DeviceId, int, IniFile::Encoding, std::string>;

    // The place 0..179 or output 0..4; for a file's other line its number
    // among those lines, from 1; 0 for the encoding.
    int index = 0;
    Field field = PlaceField::Id;
    Value a, b;

    Kind KindOf() const;
    bool operator==(const Difference&) const = default;
};

enum class CompareDescriptions { No, Yes };
// The fields' values, places first (in place order), then outputs; the
// file's content never counts (see FileOnlyDifferences).
std::vector<Difference> Differences(const Configuration& a, const Configuration& b,
                                    CompareDescriptions descriptions = CompareDescriptions::No);

// What only the file's content tells apart: a field whose texts differ
// although its values are the same (an unknown relay mode against "Not
// Active", "300 sec" against "250 sec"), its values the texts; then the
// file's encoding and other lines.
std::vector<Difference> FileOnlyDifferences(const Configuration& a, const Configuration& b);

// How a flag is worded: "1"/"0" as a file and the command line give it,
// "Yes"/"No" as the windows show it.
enum class FlagWords { Digits, YesNo };

struct DifferenceText {
    std::string where;  // place "001".."180", output "R1".."TRBL", or "File"
    std::string field;  // "ID", "Active", "Output", "Description", a relay row's name, "Encoding", "Other line N"...
    std::string a, b;
    bool operator==(const DifferenceText&) const = default;
};
// The one wording of a difference, for whatever shows it.
DifferenceText DifferenceTexts(const Difference& difference, FlagWords flags);

}  // namespace zuvo
