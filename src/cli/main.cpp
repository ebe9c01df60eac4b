// zuvo-cli: back up, restore and set up receivers from scripts.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "os/SignalOwner.h"
#include "os/StandardFds.h"
#include "text/SafeText.h"

namespace {

using namespace zuvo::cli;
using zuvo::TerminalText;

// What was printed must have arrived: a full disk or a closed pipe is a
// failed run, not a success.
int CheckOutput(int status, const RunReport& report)
{
    // Why: what this flush met, or what a write that failed earlier left,
    // when it is a write's reason and not some later call's.
    const int earlier = errno;
    errno = 0;
    std::cout.flush();
    bool written = static_cast<bool>(std::cout);
    const bool writeReason = earlier == EPIPE || earlier == ENOSPC || earlier == EIO || earlier == EBADF ||
                             earlier == EFBIG || earlier == EDQUOT;
    int why = 0;
    if (!written)
        why = errno ? errno : writeReason ? earlier : 0;
    if (written && std::fflush(stdout) != 0) {
        written = false;
        why = errno;
    }
    if (!written || std::ferror(stdout)) {
        std::cerr << "zuvo-cli: cannot write the output" << (why ? std::string(": ") + std::strerror(why) : "")
                  << std::endl;
        return status == kExitOk ? kExitUsage : status;
    }
    // What the run told on standard error did not arrive: nowhere to say so.
    std::cerr.flush();
    if (!std::cerr || std::fflush(stderr) != 0 || std::ferror(stderr))
        return status == kExitOk ? kExitUsage : status;
    if (report.logFailed) {
        std::cerr << "zuvo-cli: the communication log could not be written" << std::endl;
        return status == kExitOk || status == kExitLink ? kExitUsage : status;
    }
    return status;
}

int Run(int argc, char** argv, RunReport& report)
{
    try {
        Args args = ParseArgs(argc, argv);
        args.report = &report;
        if (args.command.empty())
            throw UsageError{"no command given"};
        if (args.command == "--help" || args.command == "help") {
            std::cout << Usage();
            return kExitOk;
        }
        if (args.command == "--version") {
            std::cout << "zuvo-cli " << ZUVO_VERSION << '\n';
            return kExitOk;
        }
        CheckLogIsNoFileOfTheCommand(args);
        if (const Command* command = FindCommand(args.command))
            return command->run(args);
        throw UsageError{"unknown command \"" + args.command + "\""};
    } catch (const Interrupted& interrupted) {
        // The session is gone by now: the port is released.
        if (!interrupted.told)
            std::cerr << "zuvo-cli: ended by signal " << interrupted.signal << "; nothing was sent to the receiver"
                      << std::endl;
        return InterruptedStatus();
    } catch (const FileError& error) {
        std::cerr << "zuvo-cli: " << TerminalText(error.message) << std::endl;
        return kExitUsage;
    } catch (const UsageError& error) {
        std::cerr << "zuvo-cli: " << TerminalText(error.message) << " (see zuvo-cli --help)" << std::endl;
        return kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "zuvo-cli: " << TerminalText(error.what()) << std::endl;
        return kExitLink;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file: a port opened as descriptor 1 would get
    // the whole output.
    // A closed output the command writes to fails the command, as a full one does.
    zuvo::os::OpenClosedStandardFds(zuvo::os::ClosedOutput::Refuse);
    std::signal(SIGPIPE, SIG_IGN);
    zuvo::os::SignalOwner signals({SIGINT, SIGTERM, SIGHUP});
    RunReport report;
    int status = Run(argc, argv, report);
    // A signal the command finished despite (the last list was already out).
    if (SignalCame() && status == kExitOk)
        status = InterruptedStatus();
    return CheckOutput(status, report);
}
