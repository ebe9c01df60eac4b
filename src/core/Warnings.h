// Warning texts that more than one command shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/Configuration.h"

namespace zuvo {

// An output put into an indication mode released the places listed
// ("5,7"). Read from the receiver, the text counts the places; changed in
// the table, it says "now" and always speaks of several.
std::string ReleasedPlacesWarning(int output, std::string_view mode, const std::string& places, bool edited);

// The devices a send's compaction moves, one "005 -> 001" line each; empty
// when none moves.
std::string MovesText(const std::vector<Move>& moves);

}  // namespace zuvo
