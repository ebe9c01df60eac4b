// The communication log file: one time-stamped line per frame and per
// connection event, ANSI code page, CR LF, flushed per line. A thread that
// must not wait for the disk (the one reading the line) hands its lines over
// in order; the next write takes them with it.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "text/Status.h"

namespace zuvo {

class CommLog {
public:
    CommLog() = default;
    ~CommLog()
    {
        Close();
        EndSession();
    }
    CommLog(const CommLog&) = delete;
    CommLog& operator=(const CommLog&) = delete;

    // Sets the path and deletes an existing file there, unless another run
    // is writing it. The file of a session that did not end cleanly (a
    // crash, a kill) is kept as "<path>.1" instead, replacing an older one.
    // Returns false when an old file exists and cannot be deleted or kept
    // (the next line empties it anyway).
    bool Init(const std::string& path);
    // The session ends cleanly: the next Init on the path deletes its file.
    void EndSession();
    // Where Init kept the file of a session that did not end cleanly, empty
    // when it kept none.
    std::string KeptPath() const;
    // "<path>.running": held (flock) by a session while it runs, removed
    // when it ends cleanly; left unheld, it tells of a session that did not.
    static std::string SessionMarker(const std::string& path);
    // The file the lines go to: the path given, or, while another run writes
    // that one, the same name with "-2", "-3"... before its extension.
    std::string Path() const;
    // Opens the file now rather than with the first line; Failed, with the
    // reason, when it cannot be written.
    Status OpenNow();

    // "%H:%M:%S  " + text (+ "." unless it ends with '.' or '!').
    static std::string MakeLine(const std::string& text, std::time_t now);

    // Appends and flushes; opens (empties) the file first when closed. A
    // device, FIFO or socket at the path is written in place. A plain file is
    // locked (flock) while open, so that two runs never share one: the
    // second writes a file of its own. Returns false when the line could not
    // be written. Lines handed over before it are written first.
    bool Append(const std::string& line);
    // Hands a line over: it takes its place in the order at once and is
    // written with the next Append or Write, or at Close.
    void Push(const std::string& line);
    // Writes the lines handed over so far; false when one could not be written.
    bool Write();
    // A line could not be written since Init.
    bool Failed() const { return failed_; }
    void Close();
    bool IsOpen() const;
    // Closes and deletes the file (when it may be read and written).
    void Clear();
    // Copies the open file's lines, CR LF ended, to dest. Failed if dest cannot be written.
    Status CopyTo(const std::string& dest);
    // Lines of the file at the path, UTF-8, without line ends.
    std::vector<std::string> ReadLines() const;

    // Default place: $XDG_STATE_HOME (else ~/.local/state)/<program>/<program>.log
    static std::string DefaultPath(const std::string& programName);

private:
    mutable std::mutex mutex_;
    std::string path_;
    std::string actual_;  // the file written: path_, or a numbered one beside it
    std::FILE* file_ = nullptr;
    std::atomic<bool> failed_{false};
    int markerFd_ = -1;      // the session's marker, held while it runs
    std::string marker_;
    std::string kept_;

    std::mutex pendingMutex_;
    std::deque<std::string> pending_;  // lines handed over, in order, not yet written

    Status Open();  // with mutex_ held
    void TakeMarker(const std::string& marker);  // with mutex_ held
    void EndSessionLocked();
};

}  // namespace zuvo
