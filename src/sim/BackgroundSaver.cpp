/*
 * Runs posted save functions on a single worker thread that the first Post starts, keeping at most
 * one save waiting. The mutex guards the waiting save, the change count and the writing and stop
 * flags; wake_ tells the worker there is work or a stop, and idle_ tells Flush that a write has
 * finished.
 */
#include "sim/BackgroundSaver.h"

#include <utility>

namespace zuvo::sim {

BackgroundSaver::BackgroundSaver(Done done) : done_(std::move(done)) {}

BackgroundSaver::~BackgroundSaver()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundSaver::Post(Save save)
{
    {
        std::lock_guard lock(mutex_);
        // A save not yet taken is replaced, so two posts before the worker wakes give one write
        // reported with changes 2.
        pending_ = std::move(save);
        ++changes_;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

void BackgroundSaver::Flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
}

void BackgroundSaver::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (!pending_)
            return;  // stopped with nothing left to write
        Save save = std::exchange(pending_, nullptr);
        const unsigned changes = std::exchange(changes_, 0u);
        writing_ = true;
        // The lock is dropped for the write and the callback, so Post and Flush are not held up by
        // a slow disk.
        lock.unlock();
        const Status saved = save();
        done_(saved, changes);
        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
}

}  // namespace zuvo::sim
