// Differences between two configurations as text for a box.
#pragma once

#include <string>
#include <vector>

#include "core/Configurator.h"
#include "protocol/Compare.h"

namespace zuvo {

// One line per difference, "<where>: <field> <a> / <b>", at most maxLines.
std::string DifferencesText(const std::vector<Difference>& differences, std::size_t maxLines = 30);

}  // namespace zuvo
