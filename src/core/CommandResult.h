// What a command came to, for callers that have no window to read boxes
// from: the command-line tool decides its exit status from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "text/Status.h"

namespace zuvo {

// A command's outcome is the worst thing it told the user, and text what
// it told about that.
struct CommandResult : Status {
    int place = -1;          // OnLearnDevice: the place (1-180) that took the device
    std::vector<int> moved;  // SendConfiguration: new row of each old row, -1 for an emptied one
    std::vector<Move> moves;  // SendConfiguration: the devices that changed place
    std::optional<Configuration> sent;  // SendConfiguration: the copy that went out, when it went whole
};

}  // namespace zuvo
