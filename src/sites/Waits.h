// How long the book waits for another program, a lock or a server: one
// bound for the whole of a wait, however many statements and tries it takes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace zuvo::sites::detail {

using WaitClockType = std::chrono::steady_clock;

// 10 s, or ZUVO_SITES_WAIT seconds (a decimal number above 0, for tests and
// for slow links).
inline std::chrono::milliseconds WaitBound()
{
    if (const char* text = std::getenv("ZUVO_SITES_WAIT"); text && *text) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end && *end == '\0' && seconds > 0 && seconds <= 86400)
            return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    }
    return std::chrono::seconds(10);
}

// "10 s", "0.5 s" for messages.
inline std::string BoundText(std::chrono::milliseconds bound)
{
    const long long ms = bound.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000) {
        std::string part = std::to_string(1000 + ms % 1000).substr(1);
        while (part.back() == '0')
            part.pop_back();
        text += "." + part;
    }
    return text + " s";
}

// A wait starts with the first statement that has to wait and ends with the
// next one that goes through; its tries share one deadline.
class WaitClock {
public:
    explicit WaitClock(std::chrono::milliseconds bound) : bound_(bound) {}

    std::chrono::milliseconds Bound() const { return bound_; }
    // The deadline of the wait under way, starting one when none is.
    WaitClockType::time_point Deadline()
    {
        if (!deadline_)
            deadline_ = WaitClockType::now() + bound_;
        return *deadline_;
    }
    bool Waiting() const { return deadline_.has_value(); }
    bool Over() const { return deadline_ && WaitClockType::now() >= *deadline_; }
    // Time left of the wait under way (the whole bound when none is).
    std::chrono::milliseconds Left() const
    {
        if (!deadline_)
            return bound_;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - WaitClockType::now());
        return std::max(left, std::chrono::milliseconds(0));
    }
    void Expire() { deadline_ = WaitClockType::now(); }
    void Done() { deadline_.reset(); }

private:
    std::chrono::milliseconds bound_;
    std::optional<WaitClockType::time_point> deadline_;
};

}  // namespace zuvo::sites::detail
