// Warning texts that more than one command shows.
#pragma once

#include <string>
#include <vector>

#include "config/Configuration.h"

namespace zuvo {

// The devices a send's compaction moves, one "005 -> 001" line each; empty
// when none moves.
std::string MovesText(const std::vector<Move>& moves);

}  // namespace zuvo
