// zuvo-cli find: which port the receiver is on. The USB and ACM adapters
// found (with --all every serial port found) and each port named are asked
// for the version, several at once.
#include "cli/Commands.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/Output.h"
#include "os/SerialPorts.h"
#include "core/Probe.h"
#include "link/PortKind.h"
#include "text/SafeText.h"

namespace zuvo::cli {

// The exit status is kExitOk when at least one probed port answered, else kExitLink. Ports taken
// from --port, plus the simulator's port, are reported even when they fail.
int CmdFind(const Args& args)
{
    if (!args.positional.empty())
        throw UsageError{"find takes no arguments; name ports with --port"};
    std::vector<std::string> ports;
    for (const os::SerialPortInfo& port : os::ListSerialPorts())
        if (args.all || IsAdapterPort(port.name))
            ports.push_back(port.name);
    // Ports are appended after this count only from --port or the simulator, so an index of listed
    // or more marks a named port (used at 399).
    const std::size_t listed = ports.size();
    std::unique_ptr<sim::InProcess> simulator;
    std::vector<std::string> named = args.ports;
    // Every named port is checked before anything is probed, so a bad name throws before any port
    // is touched.
    for (const std::string& port : named)
        CheckPortName(port);
    if (args.simulate) {
        auto started = sim::InProcess::Start(true);
        if (!started.Ok())
            throw std::runtime_error("cannot start the simulated receiver: " + started.text);
        // The simulator stays alive until the command returns, which keeps its port open for the
        // probe.
        simulator = std::move(started.value);
        named.push_back(simulator->Port());
    }
    // A named port that is already in the listing is not added twice. For example, a listing of
    // ttyUSB0 and ttyACM0 with --port ttyUSB0 ttyS1 gives three ports, with listed = 2.
    for (const std::string& port : named)
        if (std::find(ports.begin(), ports.end(), port) == ports.end())
            ports.push_back(port);

    ProbeOptions options;
    if (auto it = args.values.find("--module"); it != args.values.end())
        options.modulePath = it->second;
    const std::vector<ProbeResult> results = ProbePorts(ports, options);
    bool answered = false;
    if (args.json)
        std::cout << "[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ProbeResult& r = results[i];
        // A listed port also counts as named when it was given with --port.
        const bool wasNamed = i >= listed || std::find(named.begin(), named.end(), r.port) != named.end();
        answered = answered || r.state == ProbeResult::State::Answered;
        if (args.json) {
            // The first object is preceded by a line break and each later one by a comma, so an
            // empty result prints "[]".
            std::cout << (i ? ",\n  " : "\n  ") << "{\"port\": " << JsonString(r.port)
                      << ", \"state\": " << JsonString(ProbeStateName(r.state))
                      << ", \"version\": " << JsonString(r.version) << "}";
        } else if (r.state == ProbeResult::State::Answered) {
            std::cout << TerminalText(r.port) << '\t' << r.version << '\n';
        } else if (r.state == ProbeResult::State::Busy || wasNamed) {
            // Ports found but absent or not for us stay quiet; a busy one may
            // be the receiver in another program's hands.
            std::cerr << "zuvo-cli: " << TerminalText(r.port) << ": " << ProbeStateName(r.state)
                      << (r.state == ProbeResult::State::Busy ? " (in use by another program)" : "")
                      << (r.state == ProbeResult::State::Failed && !r.error.empty() ? ": " + TerminalText(r.error) : "")
                      << std::endl;
        }
    }
    if (args.json)
        std::cout << (results.empty() ? "]\n" : "\n]\n");
    if (!answered)
        std::cerr << "zuvo-cli: no receiver answered on " << results.size() << " port"
                  << (results.size() == 1 ? "" : "s") << std::endl;
    return answered ? kExitOk : kExitLink;
}

}  // namespace zuvo::cli
