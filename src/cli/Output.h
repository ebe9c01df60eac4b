// Printed forms shared by the commands: JSON strings and difference lists.
#pragma once

#include <string>
#include <vector>

#include "protocol/Compare.h"
#include "text/SafeText.h"

namespace zuvo::cli {

// One line per difference, "WHERE<tab>FIELD<tab>A<tab>B" (control
// characters of the texts escaped), or with json a JSON array of objects
// {where, field, a, b}; on standard output.
void PrintDifferences(const std::vector<Difference>& differences, bool json);

}  // namespace zuvo::cli
