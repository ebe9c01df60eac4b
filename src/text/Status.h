// What a call came to, and the words that tell it: one convention for the
// file, link and command calls of every layer. A call that has more to give
// returns a type built on this one.
#pragma once

#include <string>
#include <utility>

namespace zuvo {

// Ordered: what a call came to is the worst of what it met.
enum class Outcome { Done, Refused, Warning, Failed };

struct Status {
    Outcome outcome = Outcome::Done;
    std::string text;  // empty for Done; otherwise what went wrong, as the user is told it

    bool Ok() const { return outcome == Outcome::Done || outcome == Outcome::Warning; }

    static Status Done() { return {}; }
    static Status Refused(std::string text) { return {Outcome::Refused, std::move(text)}; }
    static Status Failed(std::string text) { return {Outcome::Failed, std::move(text)}; }
};

// A call that gives a value when it is done.
template <class T>
struct Result : Status {
    T value{};
};

}  // namespace zuvo
