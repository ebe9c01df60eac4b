// zuvo-sim: a simulated receiver on a pseudo-terminal. Prints the terminal's
// path as its first line, then takes commands on standard input until end of
// input, SIGINT or SIGTERM.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/FileAccess.h"
#include "os/StandardFds.h"
#include "sim/Receiver.h"
#include "sim/TcpBridge.h"

namespace {

// Thrown by option parsing and caught in main, which prints its text with the usage and exits with
// 2.
struct UsageError {
    std::string text;
};

// A plain decimal fraction from 0 to 1: no blanks, hexadecimal, infinities
// or NaN.
bool ParseFraction(std::string_view text, double& out)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range test is negated so NaN fails too, as every comparison with NaN is false. "inf"
    // parses but is out of range.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !(value >= 0.0 && value <= 1.0))
        return false;
    out = value;
    return true;
}

// T sets the range: from_chars reports result_out_of_range when the number does not fit, so "100"
// in base 16 (256) fails for a uint8_t. With trailing text such as "12x", out already holds 12
// even though false is returned.
template <typename T>
bool ParseUnsigned(std::string_view text, T& out, int base = 10)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

// configPath and listen stay empty when their options are not given, and empty means none.
struct Args {
    zuvo::sim::ReceiverOptions options;
    std::string configPath;
    std::string listen;
    bool verbose = false;
};

// One option: its name, the name of its value (empty: it takes none), what
// it does, and how it sets the arguments (throwing UsageError for a bad value).
struct Option {
    const char* name;
    const char* value;
    const char* help;
    void (*apply)(Args& args, const std::string& name, const std::string& value);
};

unsigned Milliseconds(const std::string& name, const std::string& text)
{
    // Read unsigned: into the int it is kept in, "-5" would pass.
    unsigned ms = 0;
    // The upper bound is the same as the one SetFaults puts on the delay.
    if (!ParseUnsigned(text, ms) || ms > 600000)
        throw UsageError{name + " expects milliseconds (0..600000), not \"" + text + "\""};
    return ms;
}

// Serves both --config and --state, choosing the field by the option name.
void SetFile(Args& args, const std::string& name, const std::string& path)
{
    // An empty name would quietly mean "no file".
    if (path.empty())
        throw UsageError{name + " expects a file name, not an empty one"};
    (name == "--config" ? args.configPath : args.options.statePath) = path;
}

void SetFraction(Args& args, const std::string& name, const std::string& text)
{
    double fraction = 0;
    if (!ParseFraction(text, fraction))
        throw UsageError{name + " expects a fraction from 0 to 1, not \"" + text + "\""};
    (name == "--corrupt" ? args.options.faults.corrupt : args.options.faults.drop) = fraction;
}

// Built once on first use. Its order is the order of the usage text, and the lookup in ParseArgs
// matches names exactly.
const std::vector<Option>& Options()
{
    static const std::vector<Option> options = {
        {"--config", "FILE", "start from this configuration file", SetFile},
        {"--state", "FILE", "write the stored configuration to FILE whenever it changes", SetFile},
        {"--version", "S.s/H.h", "software and hardware version to report (default 1.3/2.0)",
         [](Args& args, const std::string&, const std::string& text) {
             if (!zuvo::sim::ParseVersion(text, args.options.version))
                 throw UsageError{"--version expects MAJ.MIN/MAJ.MIN (numbers 0..255), not \"" + text + "\""};
         }},
        {"--corrupt", "F", "alter this fraction (0..1) of the bytes sent", SetFraction},
        {"--drop", "F", "leave out this fraction (0..1) of the bytes sent", SetFraction},
        {"--delay", "MS", "wait MS milliseconds before every reply",
         [](Args& args, const std::string& name, const std::string& text) {
             args.options.faults.delayMs = static_cast<int>(Milliseconds(name, text));
         }},
        {"--silent", "", "acknowledge, but answer no request",
         [](Args& args, const std::string&, const std::string&) { args.options.faults.silent = true; }},
        {"--ignore-list", "N", "acknowledge device list N (0..2) when sent, but keep the old one",
         [](Args& args, const std::string&, const std::string& text) {
             unsigned list = 0;
             if (!ParseUnsigned(text, list) || list > 2)
                 throw UsageError{"--ignore-list expects a device list number (0..2), not \"" + text + "\""};
             args.options.faults.ignoreList = static_cast<int>(list);
         }},
        {"--refuse-lists", "", "refuse (NAK) every device or output list sent, keeping the old ones",
         [](Args& args, const std::string&, const std::string&) { args.options.faults.refuseLists = true; }},
        {"--repeat", "MS", "send every reply to a list request a second time MS milliseconds later",
         [](Args& args, const std::string& name, const std::string& text) {
             args.options.faults.repeatMs = static_cast<int>(Milliseconds(name, text));
         }},
        {"--seed", "N", "seed for the faults, for repeatable runs (default 1)",
         [](Args& args, const std::string&, const std::string& text) {
             if (!ParseUnsigned(text, args.options.seed))
                 throw UsageError{"--seed expects a whole number (0..18446744073709551615), not \"" + text + "\""};
         }},
        {"--no-pace", "", "send at once instead of at the pace of a 115200 baud line",
         [](Args& args, const std::string&, const std::string&) { args.options.paceLine = false; }},
        {"--verbose", "", "describe every frame on standard error",
         [](Args& args, const std::string&, const std::string&) { args.verbose = true; }},
        {"--listen", "[HOST:]PORT",
         "serve the terminal over raw TCP too (HOST 127.0.0.1 unless\n"
         "                     named, PORT 0 for a free one); the second line of output is its tcp:// port",
         [](Args& args, const std::string&, const std::string& text) { args.listen = text; }},
    };
    return options;
}

std::string Usage()
{
    std::string usage =
        "usage: zuvo-sim [options]\n"
        "A simulated receiver on a pseudo-terminal; the first line of output is its path.\n";
    for (const Option& option : Options()) {
        // Pads the name and value to at least 19 columns, always with two blanks after, so the
        // help texts line up. For example, "--seed N" (8 characters) becomes 19 wide.
        std::string head = std::string(option.name) + (*option.value ? std::string(" ") + option.value : "");
        head.resize(std::max<std::size_t>(head.size() + 2, 19), ' ');
        usage += "  " + head + option.help + "\n";
    }
    usage +=
        "Commands on standard input:\n"
        "  device SERIAL STATUS   send a device message (hexadecimal, e.g. device 4123AB 03)\n"
        "  lists                  send the device lists and the output list unasked\n";
    return usage;
}

Args ParseArgs(int argc, char** argv)
{
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help is handled as soon as it is reached and exits at once, whatever follows it.
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage().c_str(), stdout);
            std::exit(0);
        }
        const auto& options = Options();
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const Option& o) { return arg == o.name; });
        if (option == options.end())
            throw UsageError{"unknown option \"" + arg + "\""};
        std::string value;
        // An option that takes a value consumes the next argument whatever it looks like, so
        // "--state --verbose" names a state file "--verbose".
        if (*option->value) {
            if (i + 1 >= argc)
                throw UsageError{arg + " needs a value"};
            value = argv[++i];
        }
        // Options are applied in order, so a repeated option keeps its last value.
        option->apply(args, arg, value);
    }
    return args;
}

// "device SERIAL STATUS" or "lists"; Refused with a reason otherwise.
zuvo::Status RunCommand(zuvo::sim::Receiver& receiver, std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    // Splits on blanks, tabs and carriage returns, so lines ending in CRLF work.
    while (pos < line.size()) {
        const auto start = line.find_first_not_of(" \t\r", pos);
        if (start == std::string_view::npos)
            break;
        auto end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos)
            end = line.size();
        words.push_back(line.substr(start, end - start));
        pos = end;
    }
    // A blank line is not an error.
    if (words.empty())
        return zuvo::Status::Done();
    if (words[0] == "lists" && words.size() == 1) {
        if (!receiver.SendUnaskedLists())
            return zuvo::Status::Failed("the receiver is not running");
        return zuvo::Status::Done();
    }
    std::uint32_t serial = 0;
    std::uint8_t status = 0;
    if (words[0] != "device" || words.size() != 3)
        return zuvo::Status::Refused("expected: device SERIAL STATUS, or lists");
    // The length is limited before parsing: six hex digits are at most 24 bits, matching the limit
    // of SendDeviceMessage. "0FFFFFF" is refused even though its value fits.
    if (words[1].size() > 6 || !ParseUnsigned(words[1], serial, 16))
        return zuvo::Status::Refused("SERIAL must be up to 6 hexadecimal digits");
    // Two hex digits always fit the uint8_t, so the length test is what refuses longer text such
    // as "003".
    if (words[2].size() > 2 || !ParseUnsigned(words[2], status, 16))
        return zuvo::Status::Refused("STATUS must be up to 2 hexadecimal digits");
    if (!receiver.SendDeviceMessage(serial, status))
        return zuvo::Status::Failed("the receiver is not running");
    return zuvo::Status::Done();
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file: the terminal opened as descriptor 1 would
    // take the output meant for the caller.
    zuvo::os::OpenClosedStandardFds();
    Args args;
    try {
        args = ParseArgs(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "zuvo-sim: %s\n%s", e.text.c_str(), Usage().c_str());
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);

    // The files are opened while SIGINT and SIGTERM still end the program:
    // a FIFO or a device may keep open() or read() waiting for ever, and
    // nothing would take a signal held for the loop below. (Unblocked
    // explicitly, as a blocked mask survives exec.)
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    const std::string statePath = args.options.statePath;
    // The receiver keeps its own copy of the options, so changing args afterwards does not affect
    // it.
    zuvo::sim::Receiver receiver(args.options);
    if (!args.configPath.empty()) {
        // A configuration file that fails to load ends the program with 1 before the line ever
        // opens.
        if (const zuvo::Status loaded = receiver.LoadConfigFile(args.configPath); !loaded.Ok()) {
            std::fprintf(stderr, "zuvo-sim: %s\n", loaded.text.c_str());
            return 1;
        }
    }
    // A state file that cannot be written is a failed start, not a warning;
    // it holds the starting configuration before the line opens.
    if (!statePath.empty()) {
        if (const zuvo::Status saved = receiver.SaveConfigFile(statePath); !saved.Ok()) {
            std::fprintf(stderr, "zuvo-sim: %s\n", saved.text.c_str());
            return 1;
        }
    }
    if (!statePath.empty()) {
        // A refused target and a target that is not a regular file both end the start with 1, each
        // with its own message.
        const zuvo::TargetCheck target = zuvo::ClassifyWriteTarget(statePath);
        if (target.target == zuvo::WriteTarget::Refused || target.target == zuvo::WriteTarget::Stream) {
            std::fprintf(stderr, "zuvo-sim: cannot write the state file %s\n",
                         target.target == zuvo::WriteTarget::Stream ? (statePath + ": not a regular file").c_str()
                                                                    : target.text.c_str());
            return 1;
        }
    }
    // Any failure already recorded for the state file ends the start. After that,
    // reportedStateError remembers the last error printed.
    std::string reportedStateError = receiver.StateError();
    if (!reportedStateError.empty()) {
        std::fprintf(stderr, "zuvo-sim: %s\n", reportedStateError.c_str());
        return 1;
    }

    // From here signals are taken as events on the main thread; the
    // receiver's thread, started below, inherits the blocked mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Delivers the blocked SIGINT and SIGTERM as readable events, polled together with standard
    // input below.
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::fprintf(stderr, "zuvo-sim: cannot watch for signals: %s\n", std::strerror(errno));
        return 1;
    }
    if (args.verbose)
        receiver.SetTrace([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    if (const zuvo::Status started = receiver.Start(); !started.Ok()) {
        std::fprintf(stderr, "zuvo-sim: %s\n", started.text.c_str());
        return 1;
    }
    // The terminal path is the first output line and the tcp URL, if any, the second. Both are
    // flushed together, so a caller reading lines sees them at once.
    std::printf("%s\n", receiver.PortPath().c_str());
    std::unique_ptr<zuvo::sim::TcpBridge> bridge;
    if (!args.listen.empty()) {
        // The bridge opens the receiver's terminal path only when a client connects.
        auto listening = zuvo::sim::TcpBridge::Start(args.listen, receiver.PortPath());
        if (!listening.Ok()) {
            std::fprintf(stderr, "zuvo-sim: %s\n", listening.text.c_str());
            return 1;
        }
        bridge = std::move(listening.value);
    }
    if (bridge)
        std::printf("%s\n", bridge->Url().c_str());
    std::fflush(stdout);

    std::string pending;
    bool inputOpen = true;
    bool signalled = false;
    while (inputOpen && !signalled) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
        // The 500 ms timeout lets state-file errors be reported even while no input arrives.
        const int ready = poll(fds, 2, 500);
        if (ready < 0 && errno != EINTR)
            break;
        const std::string stateError = receiver.StateError();
        // Prints each new non-empty error once. An empty error in between resets the record, so
        // the same error recurring later is printed again.
        if (stateError != reportedStateError && !stateError.empty())
            std::fprintf(stderr, "zuvo-sim: %s\n", stateError.c_str());
        reportedStateError = stateError;
        // A timeout, or a poll broken by EINTR, only rechecks the state error.
        if (ready <= 0)
            continue;
        // The signal is checked before input, so it wins when both are ready at once.
        if (fds[1].revents & POLLIN) {
            signalled = true;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes means end of input; any error other than EINTR is treated the same way.
            if (n <= 0) {
                inputOpen = false;  // a last line without its line end still counts
                pending.push_back('\n');
            } else {
                pending.append(buffer, static_cast<std::size_t>(n));
            }
            std::size_t end = 0;
            // Runs every complete line in the buffer; a partial line waits for more input.
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (const zuvo::Status run = RunCommand(receiver, line); !run.Ok())
                    std::fprintf(stderr, "zuvo-sim: ignored \"%s\": %s\n", line.c_str(), run.text.c_str());
            }
            // A partial line over 64 KiB is thrown away so pending cannot grow without bound. The
            // rest of that line, up to its line end, is then run as a line of its own.
            if (pending.size() > 65536) {
                std::fprintf(stderr, "zuvo-sim: ignored an overlong input line\n");
                pending.clear();
            }
        }
    }
    // At the end of the input queued device messages go out before the line
    // closes; a signal ends the program now.
    if (!signalled)
        receiver.Flush(2000);
    // The bridge stops first, so its thread is done with the terminal before the receiver closes
    // it.
    bridge.reset();
    receiver.Stop();
    close(signalFd);
    return 0;
}
