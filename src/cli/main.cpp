// zuvo-cli: back up, restore and set up receivers from scripts.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "os/SignalOwner.h"
#include "os/StandardFds.h"
#include "text/SafeText.h"

namespace {

using namespace zuvo::cli;
using zuvo::TerminalText;

const char* const kUsage =
    "Usage: zuvo-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  ports                                   list serial ports (name, tab, description)\n"
    "  read    --port PORT [--out FILE]        read the receiver's configuration\n"
    "  write   --port PORT FILE [--no-verify]  send a configuration file to the receiver, then\n"
    "                                          read it back and list what differs (exit 1)\n"
    "  learn   --port PORT --place N [--timeout SECONDS] [--out FILE]\n"
    "                                          learn the next device into place N (1-180)\n"
    "  show    FILE [--json | --csv]           print the tables of a configuration file; --csv:\n"
    "                                          the zone list (places in use) as CSV\n"
    "  diff    A B [--json]                    compare two configurations, each a FILE,\n"
    "                                          site:NAME[@N] (a snapshot) or \"receiver\"\n"
    "                                          (read from --port): one line per\n"
    "                                          differing field (where, field, A, B); exit 0\n"
    "                                          same, 1 different, 2 trouble\n"
    "  find    [--port PORT ...] [--all] [--json]\n"
    "                                          ask the USB and ACM serial adapters found and each\n"
    "                                          port named (network ports only when named) for the\n"
    "                                          receiver's version (--all: the built-in ports too);\n"
    "                                          exit 1 if none answered\n"
    "  monitor --port PORT [--seconds N]       print every communication log line\n"
    "  site add NAME [--address TEXT] [--note TEXT]\n"
    "                                          add a site to the site book (exit 2 if it is there)\n"
    "  site list [--json]                      the sites: name, snapshots, latest, address\n"
    "  site history NAME [--json]              the site's snapshots: number, time, user, kind,\n"
    "                                          receiver version\n"
    "  site show NAME[@N] [--out FILE]         the configuration file of snapshot N (the latest)\n"
    "  site import NAME FILE                   store a configuration file as the next snapshot\n"
    "  site export NAME DIR                    every snapshot as DIR/NNNN.zuvo, and DIR/site.json\n"
    "  site remove NAME [--yes]                remove the site and all its snapshots\n"
    "\n"
    "Options:\n"
    "  --port PORT     serial port: a name such as ttyUSB0, or a device path; or a serial\n"
    "                  device server: tcp://HOST:PORT (raw) or rfc2217://HOST:PORT\n"
    "  --simulate      use a simulated receiver instead of --port\n"
    "  --log FILE      communication log file (a device or FIFO is written as a stream)\n"
    "  --module FILE   communication module to load instead of the installed one\n"
    "  --out FILE      configuration file to save to: a regular file, or - for\n"
    "                  standard output (the default)\n"
    "  --yes           answer yes to every question; with --out, replace a file\n"
    "                  that holds no configuration\n"
    "  --sites BOOK    the site book: a file, or a postgresql:// URL (the password from\n"
    "                  libpq's password file or PGPASSWORD); else $ZUVO_SITES, else\n"
    "                  $XDG_DATA_HOME/zuvo/sites.db\n"
    "  --site NAME     read, write, learn: store what the receiver then holds as the\n"
    "                  site's next snapshot (read prints it only with --out -)\n"
    "  --all           find: ask the built-in serial ports (ttyS*) too\n"
    "  --              end of the options: what follows is a FILE, even \"-x\"\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "\n"
    "FILE may be a regular file, a pipe or - for standard input; files over\n"
    "16 MiB are refused.\n"
    "\n"
    "Exit status: 0 success, 1 port cannot be opened, receiver does not answer or\n"
    "the site book cannot be reached, 2 bad usage, a file that cannot be read or\n"
    "written, or a site book that refuses (no such site, a name taken, no book),\n"
    "128 + the signal's number when ended by SIGINT (130), SIGTERM (143) or\n"
    "SIGHUP (129). A signal during write or learn lets the lists already under\n"
    "way go out whole first (a second one ends at once); the port is released\n"
    "either way.\n";

Args Parse(int argc, char** argv)
{
    static const char* const kValued[] = {"--port", "--out", "--place", "--timeout", "--seconds", "--log", "--module",
                                           "--sites", "--site", "--address", "--note"};
    Args args;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (optionsEnded) {
            if (args.command.empty())
                args.command = arg;
            else
                args.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasValue = true;
            }
        }
        bool valued = false;
        for (const char* name : kValued)
            valued = valued || arg == name;
        if (valued) {
            if (!hasValue) {
                // "--port --seconds 5": the option's value is missing, not "--seconds".
                if (i + 1 >= argc || (std::string(argv[i + 1]).rfind("--", 0) == 0))
                    throw UsageError{"option " + arg + " needs a value" +
                                     (i + 1 < argc ? " (give " + arg + "=" + argv[i + 1] + " if that is one)" : "")};
                value = argv[++i];
            }
            // An empty --out would count as a cancelled save and pass for success.
            if (value.empty())
                throw UsageError{"option " + arg + " needs a value"};
            args.values[arg] = value;
            if (arg == "--port")
                args.ports.push_back(value);
        } else if (hasValue) {
            throw UsageError{"option " + arg + " takes no value"};
        } else if (arg == "--simulate") {
            args.simulate = true;
        } else if (arg == "--json") {
            args.json = true;
        } else if (arg == "--csv") {
            args.csv = true;
        } else if (arg == "--no-verify") {
            args.noVerify = true;
        } else if (arg == "--all") {
            args.all = true;
        } else if (arg == "--yes" || arg == "-y") {
            args.yes = true;
        } else if (arg == "--help" || arg == "-h" || arg == "--version") {
            args.command = arg;
            return args;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError{"unknown option " + arg};
        } else if (args.command.empty()) {
            args.command = arg;
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

// What was printed must have arrived: a full disk or a closed pipe is a
// failed run, not a success.
int CheckOutput(int status, const RunReport& report)
{
    std::cout.flush();
    const bool written = static_cast<bool>(std::cout) && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written) {
        std::cerr << "zuvo-cli: cannot write the output: " << std::strerror(errno) << std::endl;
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
        Args args = Parse(argc, argv);
        args.report = &report;
        if (args.command.empty())
            throw UsageError{"no command given"};
        if (args.command == "--help" || args.command == "help") {
            std::cout << kUsage;
            return kExitOk;
        }
        if (args.command == "--version") {
            std::cout << "zuvo-cli " << ZUVO_VERSION << '\n';
            return kExitOk;
        }
        CheckLogIsNoFileOfTheCommand(args);
        if (args.command == "ports")
            return CmdPorts();
        if (args.command == "read")
            return CmdRead(args);
        if (args.command == "write")
            return CmdWrite(args);
        if (args.command == "learn")
            return CmdLearn(args);
        if (args.command == "show")
            return CmdShow(args);
        if (args.command == "monitor")
            return CmdMonitor(args);
        if (args.command == "diff")
            return CmdDiff(args);
        if (args.command == "find")
            return CmdFind(args);
        if (args.command == "site")
            return CmdSite(args);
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
