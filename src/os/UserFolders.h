// The user's folders as the XDG base directories name them: a variable
// counts when it holds an absolute path, else the usual folder under home.
#pragma once

#include <string>

namespace zuvo::os {

// $HOME when set, else the password entry's; empty when neither says.
std::string HomeFolder();
// $XDG_STATE_HOME, else <home>/.local/state; empty without a home.
std::string StateHome();
// $XDG_DATA_HOME, else <home>/.local/share; empty without a home.
std::string DataHome();
// $XDG_RUNTIME_DIR (without trailing slashes); empty when it is not set.
std::string RuntimeDir();

}  // namespace zuvo::os
