/*
 * Holds the command, help and option tables of zuvo-cli and the code that reads them. ParseArgs
 * turns argv into Args with the option table, FindCommand looks a name up in the command table,
 * and Usage lays out the help text from the help and option tables in fixed columns. The tables
 * are function-local statics built on first use, so pointers returned into them stay valid for the
 * whole run. Valued options land in Args::values under their long name, and switches set the bool
 * member their table row points at.
 */
#include "cli/CommandTable.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "cli/Commands.h"

namespace zuvo::cli {

namespace {

// Adapts CmdPorts, which takes no arguments, to the Command signature.
int RunPorts(const Args&)
{
    return CmdPorts();
}

const std::vector<Command>& Commands()
{
    // The single "site" row sends all of the site subcommands to CmdSite.
    static const std::vector<Command> commands = {
        {"ports", RunPorts},  {"read", CmdRead}, {"write", CmdWrite}, {"learn", CmdLearn}, {"show", CmdShow},
        {"monitor", CmdMonitor}, {"diff", CmdDiff}, {"find", CmdFind}, {"site", CmdSite},
    };
    return commands;
}

// A command's line of the help: its synopsis, then what it does (lines
// after the first are continued under the first).
struct CommandHelp {
    // Printed after a two-space indent in the first column.
    const char* synopsis;
    // The first line goes beside the synopsis and the rest go under it at the same column.
    std::vector<const char*> text;
};

const std::vector<CommandHelp>& CommandHelps()
{
    // These entries are separate from the dispatch table: "site" alone has several entries here.
    // Usage prints them in this order.
    static const std::vector<CommandHelp> help = {
        {"ports", {"list serial ports (name, tab, description)"}},
        {"read    --port PORT [--out FILE]", {"read the receiver's configuration"}},
        {"write   --port PORT FILE [--no-verify]",
         {"send a configuration file to the receiver, then", "read it back and list what differs (exit 1)"}},
        {"learn   --port PORT --place N [--timeout SECONDS] [--out FILE]",
         {"learn the next device into place N (1-180)"}},
        {"show    FILE [--json | --csv]",
         {"print the tables of a configuration file; --csv:", "the zone list (places in use) as CSV"}},
        {"diff    A B [--json]",
         {"compare two configurations, each a FILE,", "site:NAME[@N] (a snapshot) or \"receiver\"",
          "(read from --port): one line per", "differing field (where, field, A, B); exit 0",
          "same, 1 different, 2 trouble"}},
        {"find    [--port PORT ...] [--all] [--json]",
         {"ask the USB and ACM serial adapters found and each",
          "port named (network ports only when named) for the",
          "receiver's version (--all: the built-in ports too);", "exit 1 if none answered"}},
        {"monitor --port PORT [--seconds N]", {"print every communication log line"}},
        {"site add NAME [--port PORT] [--address TEXT] [--note TEXT] [--contact TEXT] [--phone TEXT]",
         {"add a site to the site book (exit 2 if it is there;", "names are the same whatever their case or width)"}},
        {"site set NAME [--name NEW] [--port PORT] [--address TEXT] [--note TEXT] [--contact TEXT] [--phone TEXT]",
         {"change a site"}},
        {"site list [PATTERN] [--limit N] [--offset N] [--json]",
         {"the sites (PATTERN in the name or address, case", "and accents folded): name, snapshots, latest,",
          "last seen, port, address"}},
        {"site history NAME [--json]",
         {"the site's snapshots: number, time, user, kind,", "port, receiver version, host, comment; then",
          "\"seen\" when last read without a new snapshot"}},
        {"site show NAME[@N] [--out FILE]", {"the configuration file of snapshot N (the latest)"}},
        {"site import NAME FILE [--comment TEXT]", {"store a configuration file as the next snapshot"}},
        {"site export NAME DIR [--yes]",
         {"every snapshot as DIR/NNNN.zuvo, and DIR/site.json;", "DIR empty, new or an earlier export of the site",
          "(--yes: replace another export's files there)"}},
        {"site remove NAME [--yes]", {"remove the site and all its snapshots"}},
        {"site check [NAME...|--all] [--jobs N] [--json]",
         {"read each site's receiver at its port, N at a", "time (8), compare with its latest snapshot and",
          "store a \"check\" snapshot where it differs: one line", "per site (same, changed, unreachable); exit 0 all",
          "same, 3 changed, 1 any unreachable"}},
    };
    return help;
}

// An option: its name and value (empty: a switch), what it sets (a switch's
// flag; a valued option's value goes to Args::values) and its help.
struct Option {
    // The long form, "--" included, matched against whole arguments.
    const char* name;
    // An empty string marks a switch; ParseArgs and Usage both test its first character.
    const char* value;
    // Points to the Args member a switch sets. It is null on every valued row, and every switch
    // row in the table has one.
    bool Args::*flag;
    // An empty list prints nothing in Usage, so that option is parsed but left out of the options
    // list.
    std::vector<const char*> help;
    // A short form such as "-y". It is not split at '=', so "-y=1" is an unknown option.
    const char* alias = nullptr;
};

const std::vector<Option>& Options()
{
    static const std::vector<Option> options = {
        {"--port", "PORT", nullptr,
         {"serial port: a name such as ttyUSB0, or a device path; or a serial",
          "device server: tcp://HOST:PORT (raw) or rfc2217://HOST:PORT"}},
        {"--simulate", "", &Args::simulate, {"use a simulated receiver instead of --port"}},
        {"--log", "FILE", nullptr, {"communication log file (a device or FIFO is written as a stream)"}},
        {"--module", "FILE", nullptr, {"communication module to load instead of the installed one"}},
        {"--out", "FILE", nullptr,
         {"configuration file to save to: a regular file, or - for", "standard output (the default)"}},
        {"--yes", "", &Args::yes,
         {"answer yes to every question; with --out, replace a file", "that holds no configuration"},
         "-y"},
        {"--sites", "BOOK", nullptr,
         {"the site book: a file, or a postgresql:// URL or libpq key=value",
          "string (the password from libpq's password file or PGPASSWORD);",
          "else $ZUVO_SITES, else $XDG_DATA_HOME/zuvo/sites.db. A wait for",
          "the book ends after 10 s ($ZUVO_SITES_WAIT seconds)"}},
        {"--site", "NAME", nullptr,
         {"read, write, learn: store what the receiver then holds as the",
          "site's next snapshot (read prints it only with --out -); the",
          "site's port is used when --port is not given, and a --port that",
          "is not the site's is refused; a read-out like the latest",
          "snapshot is not stored again, the site is marked as seen"}},
        {"--new-port", "", &Args::newPort, {"with --site and --port: the site's receiver is now reached there"}},
        {"--comment", "TEXT", nullptr, {"a comment stored with the snapshot"}},
        {"--all", "", &Args::all, {"find: ask the built-in serial ports (ttyS*) too"}},
        // Named in the commands' lines above, not in the list of options.
        {"--place", "N", nullptr, {}},
        {"--timeout", "SECONDS", nullptr, {}},
        {"--seconds", "N", nullptr, {}},
        {"--address", "TEXT", nullptr, {}},
        {"--note", "TEXT", nullptr, {}},
        {"--name", "NEW", nullptr, {}},
        {"--contact", "TEXT", nullptr, {}},
        {"--phone", "TEXT", nullptr, {}},
        {"--limit", "N", nullptr, {}},
        {"--offset", "N", nullptr, {}},
        {"--jobs", "N", nullptr, {}},
        {"--json", "", &Args::json, {}},
        {"--csv", "", &Args::csv, {}},
        {"--no-verify", "", &Args::noVerify, {}},
    };
    return options;
}

// A linear search over the name and the alias; it returns nullptr when neither matches.
const Option* FindOption(const std::string& name)
{
    for (const Option& option : Options())
        if (name == option.name || (option.alias && name == option.alias))
            return &option;
    return nullptr;
}

// Pads with spaces up to width and never cuts: "ab" at width 5 becomes "ab   ", while a longer
// head is returned whole.
std::string Column(std::string head, std::size_t width)
{
    head.resize(std::max(head.size(), width), ' ');
    return head;
}

}  // namespace

const Command* FindCommand(const std::string& name)
{
    for (const Command& command : Commands())
        if (name == command.name)
            return &command;
    return nullptr;
}

Args ParseArgs(int argc, char** argv)
{
    Args args;
    bool optionsEnded = false;
    // Options and words may be mixed in any order: the first word is the command and later words
    // are positional.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // After "--" every argument, even "-x", is a word, and the first one is still the command
        // if none has been seen yet.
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
        // Only long options split at the first '=': "--out=a=b" gives "--out" with the value
        // "a=b". An explicit value counts even when empty.
        if (arg.rfind("--", 0) == 0) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasValue = true;
            }
        }
        // Help and version end the parse at once and become the command, even after other
        // arguments; "--help=x" is refused.
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            if (hasValue)
                throw UsageError{"option " + arg + " takes no value"};
            args.command = arg;
            return args;
        }
        const Option* option = FindOption(arg);
        // A non-empty value name marks an option that takes a value.
        if (option && *option->value) {
            if (!hasValue) {
                // "--port --seconds 5": the option's value is missing, not "--seconds".
                if (i + 1 >= argc || (std::string(argv[i + 1]).rfind("--", 0) == 0))
                    throw UsageError{"option " + arg + " needs a value" +
                                     (i + 1 < argc ? " (give " + arg + "=" + argv[i + 1] + " if that is one)" : "")};
                value = argv[++i];
            }
            // An empty --out would count as a cancelled save and pass for success;
            // a site's texts may be emptied (site set --note "" clears it).
            static const char* const kMayBeEmpty[] = {"--address", "--note", "--contact", "--phone", "--comment"};
            const bool mayBeEmpty = std::any_of(std::begin(kMayBeEmpty), std::end(kMayBeEmpty),
                                                [&](const char* name) { return arg == name; });
            // For example, "--out=" or --out "" is refused, while --note "" is stored as an empty
            // value.
            if (value.empty() && !mayBeEmpty)
                throw UsageError{"option " + arg + " needs a value"};
            // A repeated option keeps its last value, so "--out a --out b" keeps b; each --port is
            // also appended to ports in order.
            args.values[arg] = value;
            if (arg == "--port")
                args.ports.push_back(value);
        } else if (hasValue) {
            throw UsageError{"option " + arg + " takes no value"};
        } else if (option) {
            // The flag is set through the member pointer, so repeating a switch changes nothing.
            args.*(option->flag) = true;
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

std::string Usage()
{
    // The commands come first and the options after, each in table order.
    std::string usage = "Usage: zuvo-cli COMMAND [OPTIONS]\n\nCommands:\n";
    const std::string commandIndent(42, ' ');
    for (const CommandHelp& command : CommandHelps()) {
        const std::string synopsis = "  " + std::string(command.synopsis);
        bool first = true;
        // A synopsis that leaves fewer than two spaces before column 42 is printed on its own
        // line, and all of its text lines go under it. "  read    --port PORT [--out FILE]" is 34
        // wide, so it shares a line, while the learn synopsis does not.
        if (synopsis.size() + 2 > commandIndent.size()) {
            usage += synopsis + "\n";
            first = false;
        }
        for (const char* line : command.text) {
            // The first text line follows the synopsis padded to 42 columns; later lines get the
            // bare indent.
            usage += (first ? Column(synopsis, commandIndent.size()) : commandIndent) + line + "\n";
            first = false;
        }
    }
    usage += "\nOptions:\n";
    const std::string optionIndent(18, ' ');
    // Lays out one option like the commands, with an 18-column first column; an empty help list
    // adds no line.
    auto optionLines = [&](const std::string& head, const std::vector<const char*>& help) {
        bool first = true;
        for (const char* line : help) {
            usage += (first ? Column(head, optionIndent.size()) : optionIndent) + line + "\n";
            first = false;
        }
    };
    // The head is the name plus its value name when the option has one, for example "  --port
    // PORT".
    for (const Option& option : Options())
        optionLines("  " + std::string(option.name) + (*option.value ? std::string(" ") + option.value : ""),
                    option.help);
    // ParseArgs handles these three itself, so they have no table rows and are printed last by
    // hand.
    optionLines("  --", {"end of the options: what follows is a FILE, even \"-x\""});
    optionLines("  --help", {"show this help"});
    optionLines("  --version", {"show the version"});
    // The closing text is fixed and is not built from the tables.
    usage +=
        "\n"
        "FILE may be a regular file, a pipe or - for standard input; files over\n"
        "16 MiB are refused.\n"
        "\n"
        "Exit status: 0 success, 1 port cannot be opened, receiver does not answer or\n"
        "the site book cannot be reached, 2 bad usage, a file that cannot be read or\n"
        "written, or a site book that refuses (no such site, a name taken, no book),\n"
        "3 site check found a receiver changed, 4 write or learn with --site changed\n"
        "the receiver but stored no snapshot,\n"
        "128 + the signal's number when ended by SIGINT (130), SIGTERM (143) or\n"
        "SIGHUP (129). A signal during write or learn lets the lists already under\n"
        "way go out whole first (a second one ends at once); the port is released\n"
        "either way.\n";
    return usage;
}

}  // namespace zuvo::cli
