// Printed forms shared by the commands: JSON strings and difference lists.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "protocol/Compare.h"
#include "text/SafeText.h"

namespace zuvo::cli {

// One line per difference, "WHERE<tab>FIELD<tab>A<tab>B" (control
// characters of the texts escaped), or with json a JSON array of objects
// {where, field, a, b}; on standard output unless out names another stream.
void PrintDifferences(const std::vector<Difference>& differences, bool json, std::ostream& out = std::cout);

}  // namespace zuvo::cli
