// What every zuvo-cli command shares: its arguments, its exit status, and a
// session of the core on the console with, for --simulate, a simulated receiver.
#pragma once

#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/ConsoleHost.h"
#include "cli/Interrupt.h"
#include "core/Configurator.h"
#include "os/SignalOwner.h"
#include "sim/InProcess.h"
#include "text/SafeText.h"

namespace zuvo::cli {

constexpr int kExitOk = 0;
constexpr int kExitLink = 1;   // port cannot be opened, receiver does not answer
constexpr int kExitUsage = 2;  // bad usage, file cannot be read or written
// write or learn with --site: the receiver holds the new configuration, but
// the site book did not take the snapshot.
constexpr int kExitNotStored = 4;

// What the run learned beside its exit status, for the end of main.
struct RunReport {
    bool logFailed = false;  // a log line could not be written: the run fails
};

struct Args {
    RunReport* report = nullptr;  // where the session notes it; none: not noted
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    bool simulate = false, json = false, yes = false;
    bool csv = false, noVerify = false, all = false;
    bool newPort = false;  // --new-port: the site's receiver is now reached at --port
    std::vector<std::string> ports;  // every --port given, in order (find takes several)
};

struct UsageError {
    std::string message;
};

struct FileError {
    std::string message;
};

int ParseInt(const std::string& text, const char* what, int low, int high);

// A network port name that cannot be one is bad usage: throws UsageError
// naming the part that is wrong (and never the password a name held).
void CheckPortName(const std::string& port);

// A log that cannot be written is a file problem, not a line problem: a
// refused path throws FileError.
void CheckLogPath(const std::string& path);
// --log naming the command's input or output file (FILE, A, B or --out)
// would destroy it: throws FileError before anything is touched.
void CheckLogIsNoFileOfTheCommand(const Args& args);
// The same file, whether or not it exists yet ("-" is standard input or output).
bool SameFile(const std::string& a, const std::string& b, int dashFd);

// The line's schedule, its waits for the receiver's answers made longer by
// ZUVO_ANSWER_WAIT (a whole number of times, 1 to 20) when it is set.
LineSchedule ScheduleFromEnvironment();

// Everything one command needs: console host, core, maybe a simulator.
class Session {
public:
    explicit Session(const Args& args)
        : host_(args.yes ? ConsoleHost::Default::Yes : ConsoleHost::Default::Ask), report_(args.report)
    {
        CoreOptions options;
        options.programName = "zuvo-cli";
        options.schedule = ScheduleFromEnvironment();
        if (auto it = args.values.find("--log"); it != args.values.end()) {
            CheckLogPath(it->second);
            options.logPath = it->second;
        }
        if (auto it = args.values.find("--module"); it != args.values.end())
            options.modulePath = it->second;
        core_ = std::make_unique<Configurator>(host_, options);
    }
    ~Session()
    {
        if (core_ && core_->Log().Failed() && !logFailureTold_ && report_)
            report_->logFailed = true;
        core_.reset();  // disconnects before the simulator goes
        simulator_.reset();
        holding_.reset();  // the port is released: a signal may end the run at once again
    }

    ConsoleHost& Host() { return host_; }
    Configurator& Core() { return *core_; }

    // Starts the simulated receiver when asked; returns the port to open:
    // --port, else the port of the site named (sitePort).
    std::string ResolvePort(const Args& args, const std::string& sitePort = {})
    {
        const auto it = args.values.find("--port");
        if (args.simulate && it != args.values.end())
            throw UsageError{"give either --port or --simulate, not both"};
        if (args.simulate) {
            // With demo devices, so a first read-out shows something.
            auto started = sim::InProcess::Start(true);
            if (!started.Ok())
                throw std::runtime_error("cannot start the simulated receiver: " + started.text);
            simulator_ = std::move(started.value);
            return simulator_->Port();
        }
        if (it == args.values.end() && !sitePort.empty())
            return sitePort;
        if (it == args.values.end() || it->second.empty())
            throw UsageError{"--port PORT (or --simulate) is required"};
        CheckPortName(it->second);
        return it->second;
    }

    // Connects and reads the configuration, as the program's Connect does.
    // Only a read-out that came back whole counts.
    bool ConnectAndRead(const std::string& port)
    {
        core_->SetPort(port);
        core_->Initialise();
        // A log that cannot be written stops the run before the receiver is touched.
        if (const Status opened = core_->Log().OpenNow(); !opened.Ok())
            throw FileError{"cannot write the communication log " + opened.text};
        const std::string& named = core_->Options().logPath;
        const std::string requested = named.empty() ? CommLog::DefaultPath(core_->Options().programName) : named;
        if (core_->Log().Path() != requested)
            std::cerr << "zuvo-cli: " << TerminalText(requested) << " is written by another run; this run logs to "
                      << TerminalText(core_->Log().Path()) << std::endl;
        // From here a signal disconnects first (the port's lock and line
        // settings are put back), then ends the run.
        holding_.emplace(os::SignalOwner::Mode::Holding);
        const CommandResult result = core_->OnConnect();
        // The read-out stops when a signal asks: the run ends here, nothing sent.
        CheckInterrupted();
        if (core_->Log().Failed()) {
            logFailureTold_ = true;
            Disconnect();
            throw FileError{"cannot write the communication log " + core_->Log().Path()};
        }
        return core_->IsConnected() && core_->IsReadOutComplete() && result.Ok();
    }

    void Disconnect()
    {
        if (core_->IsConnected()) {
            // Nothing here is left unsent or unsaved on purpose.
            core_->SetChanged(false);
            core_->SetUnsaved(false);
            core_->OnConnect();
        }
    }

private:
    ConsoleHost host_;
    std::optional<os::SignalScope> holding_;
    std::unique_ptr<sim::InProcess> simulator_;
    std::unique_ptr<Configurator> core_;
    RunReport* report_ = nullptr;
    bool logFailureTold_ = false;
};

}  // namespace zuvo::cli
