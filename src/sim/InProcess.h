// A simulated receiver started inside a program for its --simulate option; it
// stops when released.
#pragma once

#include <memory>
#include <string>

namespace zuvo::sim {

class InProcess {
public:
    // nullptr (error set) when it cannot start. With demo it holds a few
    // devices, otherwise an empty configuration.
    static std::unique_ptr<InProcess> Start(bool demo, std::string* error);
    virtual ~InProcess() = default;
    // The terminal the program connects to.
    virtual std::string Port() const = 0;
};

}  // namespace zuvo::sim
