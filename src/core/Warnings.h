// Warning texts that more than one command shows.
#pragma once

#include <string>
#include <string_view>

namespace zuvo {

// An output put into an indication mode released the places listed
// ("5,7"). Read from the receiver, the text counts the places; changed in
// the table, it says "now" and always speaks of several.
std::string ReleasedPlacesWarning(int output, std::string_view mode, const std::string& places, bool edited);

}  // namespace zuvo
