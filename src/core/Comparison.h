// The window's configuration beside another one: its tables as a
// configuration to compare, the receiver's reported version, and the
// differences as text for a box.
#pragma once

#include <string>
#include <vector>

#include "core/Configurator.h"
#include "protocol/Compare.h"

namespace zuvo {

// The window's tables and descriptions as a configuration to compare.
ConfigTables CurrentTables(Configurator& core, bool withDescriptions);

// The version the receiver reported at connect ("ZUVO ver. 1.3 / 2.0"), empty
// when not connected or none was reported.
std::string ReceiverVersion(const Configurator& core);

// One line per difference, "<where>: <field> <a> / <b>", at most maxLines.
std::string DifferencesText(const std::vector<Difference>& differences, std::size_t maxLines = 30);

}  // namespace zuvo
