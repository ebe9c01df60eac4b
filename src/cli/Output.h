// Printed forms shared by the commands: JSON strings and difference lists.
#pragma once

#include <string>
#include <vector>

#include "protocol/Compare.h"

namespace zuvo::cli {

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);

// One line per difference, "WHERE<tab>FIELD<tab>A<tab>B", or with json a
// JSON array of objects {where, field, a, b}; on standard output.
void PrintDifferences(const std::vector<Difference>& differences, bool json);

}  // namespace zuvo::cli
