// Finding the receiver: each port opened through the communication module
// and asked for the version, several ports at once. A port another program
// holds is named busy and left to it.
#pragma once

#include <string>
#include <vector>

#include "text/Clock.h"

namespace zuvo {

struct ProbeResult {
    enum class State { Answered, Silent, Busy, Failed };
    std::string port;
    State state = State::Failed;
    std::string version;  // Answered: "ZUVO ver. S.s / H.h"
    std::string error;    // Busy, Failed: the module's text
};

struct ProbeOptions {
    std::string modulePath;  // empty: libLinkPort.so where a connection finds it
    int timeoutMs = 1000;    // per port, from opening to giving up
    int parallel = 8;        // ports probed at once
    LineSchedule schedule;   // the line's pauses while a port is opened and closed
};

// One result per port, in the order given.
std::vector<ProbeResult> ProbePorts(const std::vector<std::string>& ports, const ProbeOptions& options = {});

// "answered", "no answer", "busy", "cannot open".
const char* ProbeStateName(ProbeResult::State state);

}  // namespace zuvo
