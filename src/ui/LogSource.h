// What the log window may do with the communication log: the window sees
// neither the log file nor the line beneath it; the program hands it this.
#pragma once

#include <string>
#include <vector>

#include "text/Status.h"

namespace zuvo::ui {

class LogSource {
public:
    virtual ~LogSource() = default;

    virtual std::vector<std::string> Lines() const = 0;
    // The file the lines go to (beside the path named while another run writes that).
    virtual std::string Path() const = 0;
    virtual bool IsOpen() const = 0;
    // Failed, with the reason, when the copy could not be written.
    virtual Status CopyTo(const std::string& dest) const = 0;
    virtual void Clear() const = 0;
};

}  // namespace zuvo::ui
