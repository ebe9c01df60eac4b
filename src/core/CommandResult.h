// What a command came to, for callers that have no window to read boxes
// from: the command-line tool decides its exit status from it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "text/Status.h"

namespace zuvo {

// What a send did, list by list, as far as the receiver's own answers tell:
// an acknowledged list is one the receiver said it took, not one it is known
// to hold. Only a read-back (verified) says what it holds.
struct SendProgress {
    enum class List { NotSent, Unanswered, Refused, Acknowledged };
    static constexpr int kDeviceLists = 3;
    static constexpr int kOutputList = kDeviceLists;  // the last one
    std::array<List, kDeviceLists + 1> lists{};       // NotSent until a frame went out
    // After a read-back: whether the receiver holds what was sent; nothing
    // while none was made (or it did not come back whole).
    std::optional<bool> verified;

    bool Begun() const { return lists[0] != List::NotSent; }
    bool AllAcknowledged() const
    {
        for (List list : lists)
            if (list != List::Acknowledged)
                return false;
        return true;
    }
};

// A command's outcome is the worst thing it told the user, and text what
// it told about that.
struct CommandResult : Status {
    int place = -1;          // OnLearnDevice: the place (1-180) that took the device
    std::vector<int> moved;  // SendConfiguration: new row of each old row, -1 for an emptied one
    std::vector<Move> moves;  // SendConfiguration: the devices that changed place
    std::optional<Configuration> sent;  // SendConfiguration: the copy that went out, when it went whole
    SendProgress progress;   // SendConfiguration: what went out and what the receiver said
    bool interrupted = false;  // the host asked the command to stop before it ended
};

}  // namespace zuvo
