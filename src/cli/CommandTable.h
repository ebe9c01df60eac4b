// The commands and options of zuvo-cli as tables: the parser, the help and
// the dispatch all read them, so a command or option is added in one place.
#pragma once

#include <string>

#include "cli/Session.h"

namespace zuvo::cli {

struct Command {
    const char* name;
    int (*run)(const Args& args);
};

// The command named, or nullptr.
const Command* FindCommand(const std::string& name);

// The arguments after the program's name; throws UsageError.
Args ParseArgs(int argc, char** argv);

// What --help prints.
std::string Usage();

}  // namespace zuvo::cli
