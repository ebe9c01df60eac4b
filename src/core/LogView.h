// What the log window may do with the communication log, without seeing the
// line beneath it.
#pragma once

#include <string>
#include <vector>

namespace zuvo {

class CommLog;

class LogView {
public:
    LogView(CommLog& log) : log_(&log) {}  // NOLINT: converts wherever a log is at hand

    std::vector<std::string> Lines() const;
    // The file the lines go to (beside the path named while another run writes that).
    std::string Path() const;
    bool IsOpen() const;
    // False with the reason in error when the copy could not be written.
    bool CopyTo(const std::string& dest, std::string* error = nullptr) const;
    void Clear() const;

private:
    CommLog* log_;
};

}  // namespace zuvo
