// The communication log file: one time-stamped line per frame and per
// connection event, ANSI code page, CR LF, flushed per line, one lock.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zuvo {

class CommLog {
public:
    CommLog() = default;
    ~CommLog() { Close(); }

    // Sets the path and deletes an existing file there. Returns false when an
    // old file exists and cannot be deleted (the next line empties it anyway).
    bool Init(const std::string& path);
    const std::string& Path() const { return path_; }

    // "%H:%M:%S  " + text (+ "." unless it ends with '.' or '!').
    static std::string MakeLine(const std::string& text, std::time_t now);

    // Appends and flushes; opens (empties) the file first when closed. A
    // device, FIFO or socket at the path is written in place. Returns false
    // when the line could not be written.
    bool Append(const std::string& line);
    // A line could not be written since Init.
    bool Failed() const { return failed_; }
    void Close();
    bool IsOpen() const;
    // Closes and deletes the file (when it may be read and written).
    void Clear();
    // Copies the open file's lines, CR LF ended, to dest. False if dest cannot be written.
    bool CopyTo(const std::string& dest, std::string* error = nullptr);
    // Lines of the file at the path, UTF-8, without line ends.
    std::vector<std::string> ReadLines() const;

    // Default place: $XDG_STATE_HOME (else ~/.local/state)/<program>/<program>.log
    static std::string DefaultPath(const std::string& programName);

private:
    mutable std::mutex mutex_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::atomic<bool> failed_{false};

    bool Open();  // with mutex_ held
};

}  // namespace zuvo
