// What the log window may do with the communication log, without seeing the
// line beneath it.
#pragma once

#include <string>
#include <vector>

#include "text/Status.h"

namespace zuvo {

class CommLog;

class LogView {
public:
    LogView(CommLog& log) : log_(&log) {}  // NOLINT: converts wherever a log is at hand

    std::vector<std::string> Lines() const;
    // The file the lines go to (beside the path named while another run writes that).
    std::string Path() const;
    bool IsOpen() const;
    // Failed, with the reason, when the copy could not be written.
    Status CopyTo(const std::string& dest) const;
    void Clear() const;

private:
    CommLog* log_;
};

}  // namespace zuvo
