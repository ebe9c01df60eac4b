// A simulated receiver started inside a program for its --simulate option; it
// stops when released.
#pragma once

#include <memory>
#include <string>

#include "text/Status.h"

namespace zuvo::sim {

class InProcess {
public:
    // Failed, with the reason, when it cannot start. With demo it holds a
    // few devices, otherwise an empty configuration.
    static Result<std::unique_ptr<InProcess>> Start(bool demo);
    virtual ~InProcess() = default;
    // The terminal the program connects to.
    virtual std::string Port() const = 0;
};

}  // namespace zuvo::sim
