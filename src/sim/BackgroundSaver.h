// Writes the simulated receiver's state file on a thread of its own, so a
// slow disk never holds up the receiver's answers on the line. Only the
// latest state waits to be written: a save posted while another waits
// replaces it, and the one write covers both changes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "text/Status.h"

namespace zuvo::sim {

class BackgroundSaver {
public:
    using Save = std::function<Status()>;
    // Called on the saver's thread after each write, with its outcome and
    // how many posted changes it covered.
    using Done = std::function<void(const Status&, unsigned changes)>;

    explicit BackgroundSaver(Done done);
    ~BackgroundSaver();  // writes what waits, then ends the thread
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    void Post(Save save);
    // Returns once nothing waits and no write is under way.
    void Flush();

private:
    void Run();

    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    Save pending_;
    unsigned changes_ = 0;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_;  // started by the first post
};

}  // namespace zuvo::sim
