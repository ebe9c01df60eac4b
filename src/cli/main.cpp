// zuvo-cli: back up, restore and set up receivers from scripts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/ConsoleHost.h"
#include "cli/Simulator.h"
#include "cli/SerialPorts.h"
#include "config/ConfigFile.h"
#include "core/Configurator.h"
#include "config/FileAccess.h"
#include "config/IniFile.h"
#include "config/Tables.h"
#include "link/CommLog.h"
#include "protocol/Compaction.h"
#include "protocol/Messages.h"

namespace {

using namespace zuvo;
using zuvo::cli::ConsoleHost;

constexpr int kExitOk = 0;
constexpr int kExitLink = 1;   // port cannot be opened, receiver does not answer
constexpr int kExitUsage = 2;  // bad usage, file cannot be read or written

const char* const kUsage =
    "Usage: zuvo-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  ports                                   list serial ports (name, tab, description)\n"
    "  read    --port PORT [--out FILE]        read the receiver's configuration\n"
    "  write   --port PORT FILE                send a configuration file to the receiver\n"
    "  learn   --port PORT --place N [--timeout SECONDS] [--out FILE]\n"
    "                                          learn the next device into place N (1-180)\n"
    "  show    FILE [--json]                   print the tables of a configuration file\n"
    "  monitor --port PORT [--seconds N]       print every communication log line\n"
    "\n"
    "Options:\n"
    "  --port PORT     serial port: a name such as ttyUSB0, or a device path\n"
    "  --simulate      use a simulated receiver instead of --port\n"
    "  --log FILE      communication log file (a device or FIFO is written as a stream)\n"
    "  --out FILE      configuration file to save to: a regular file, or - for\n"
    "                  standard output (the default)\n"
    "  --yes           answer yes to every question\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "\n"
    "FILE may be a regular file, a pipe or - for standard input; files over\n"
    "16 MiB are refused.\n"
    "\n"
    "Exit status: 0 success, 1 port cannot be opened or receiver does not answer,\n"
    "2 bad usage or a file that cannot be read or written.\n";

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    bool simulate = false, json = false, yes = false;
};

struct UsageError {
    std::string message;
};

struct FileError {
    std::string message;
};

Args Parse(int argc, char** argv)
{
    static const char* const kValued[] = {"--port", "--out", "--place", "--timeout", "--seconds", "--log"};
    Args args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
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
                if (i + 1 >= argc)
                    throw UsageError{"option " + arg + " needs a value"};
                value = argv[++i];
            }
            // An empty --out would count as a cancelled save and pass for success.
            if (value.empty())
                throw UsageError{"option " + arg + " needs a value"};
            args.values[arg] = value;
        } else if (hasValue) {
            throw UsageError{"option " + arg + " takes no value"};
        } else if (arg == "--simulate") {
            args.simulate = true;
        } else if (arg == "--json") {
            args.json = true;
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

int ParseInt(const std::string& text, const char* what, int low, int high)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw UsageError{std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\""};
    return static_cast<int>(value);
}

std::atomic<bool> gInterrupted{false};
bool gLogFailed = false;  // a log line could not be written: the run fails

// A log that cannot be written is a file problem, not a line problem.
void CheckLogPath(const std::string& path)
{
    std::string error;
    switch (ClassifyWriteTarget(path, &error)) {
    case WriteTarget::Refused:
        throw FileError{"cannot write the log file " + error};
    case WriteTarget::Stream:
        // Written in place. Not opened here: a FIFO's reader would take our
        // close for the end; one that nobody reads fails with the first line.
        break;
    case WriteTarget::Missing:
    case WriteTarget::Regular: {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            throw FileError{"cannot write the log file " + path + ": " + std::strerror(errno)};
        close(fd);
        break;
    }
    }
}

void OnSignal(int)
{
    gInterrupted = true;
}

// Everything one command needs: console host, core, maybe a simulator.
class Session {
public:
    explicit Session(const Args& args)
        : host_(args.yes ? ConsoleHost::Default::Yes : ConsoleHost::Default::Ask)
    {
        CoreOptions options;
        options.programName = "zuvo-cli";
        if (auto it = args.values.find("--log"); it != args.values.end()) {
            CheckLogPath(it->second);
            options.logPath = it->second;
        }
        core_ = std::make_unique<Configurator>(host_, options);
    }
    ~Session()
    {
        if (core_)
            gLogFailed = gLogFailed || core_->Log().Failed();
        core_.reset();  // disconnects before the simulator goes
        simulator_.reset();
    }

    ConsoleHost& Host() { return host_; }
    Configurator& Core() { return *core_; }

    // Starts the simulated receiver when asked; returns the port to open.
    std::string ResolvePort(const Args& args)
    {
        const auto it = args.values.find("--port");
        if (args.simulate && it != args.values.end())
            throw UsageError{"give either --port or --simulate, not both"};
        if (args.simulate) {
            std::string error;
            simulator_ = cli::StartSimulator(&error);
            if (!simulator_)
                throw std::runtime_error("cannot start the simulated receiver: " + error);
            return simulator_->Port();
        }
        if (it == args.values.end() || it->second.empty())
            throw UsageError{"--port PORT (or --simulate) is required"};
        return it->second;
    }

    // Connects and reads the configuration, as the program's Connect does.
    // Only a read-out that came back whole counts.
    bool ConnectAndRead(const std::string& port)
    {
        core_->SetPort(port);
        core_->Initialise();
        host_.ResetFailures();
        core_->OnConnect();
        return core_->IsConnected() && core_->IsReadOutComplete() && host_.Failures() == 0;
    }

    void Disconnect()
    {
        if (core_->IsConnected()) {
            core_->SetChanged(false);  // nothing here is left unsent on purpose
            core_->OnConnect();
        }
    }

private:
    ConsoleHost host_;
    std::unique_ptr<cli::SimulatorHandle> simulator_;
    std::unique_ptr<Configurator> core_;
};

// Reads a configuration file once; what is checked is what is used.
// "-" is standard input.
std::optional<IniFile> LoadConfiguration(const std::string& path)
{
    IniFile file;
    std::string error;
    if (!file.Load(path == "-" ? "/dev/stdin" : path, &error)) {
        std::cerr << "zuvo-cli: cannot read " << (path == "-" ? "standard input: " + error : error) << std::endl;
        return std::nullopt;
    }
    // Not one device or output line: whatever the file is, writing it would
    // empty the receiver.
    if (!HoldsConfiguration(file)) {
        std::cerr << "zuvo-cli: " << path << " is not a configuration file" << std::endl;
        return std::nullopt;
    }
    return file;
}

// A mode text the receiver has no code for would go out as "Not Active".
bool HasOnlyKnownRelayModes(const IniFile& file, const std::string& path)
{
    CellTable devices, relays;
    BuildDeviceTable(devices);
    BuildRelayTable(relays);
    PlaceDescriptions descriptions;
    ApplyConfigFile(file, devices, relays, descriptions);
    bool known = true;
    for (int output = 0; output < kOutputs; ++output) {
        const std::string mode = relays.GetCellText(relayrow::RelayMode, relaycol::Output(output));
        if (RelayModeCode(mode) < 0) {
            std::cerr << "zuvo-cli: " << path << ": output " << OutputName(output) << " has the relay mode \""
                      << mode << "\", which is none of the eight modes" << std::endl;
            known = false;
        }
    }
    return known;
}

// Where --out may write: a regular file or a link to one, or "-". Checked
// before the receiver is touched.
void CheckOutPath(const Args& args)
{
    const auto out = args.values.find("--out");
    if (out == args.values.end() || out->second == "-")
        return;
    std::string error;
    switch (ClassifyWriteTarget(out->second, &error)) {
    case WriteTarget::Missing:
    case WriteTarget::Regular:
        return;
    case WriteTarget::Stream:
        throw FileError{"cannot save to " + out->second + ": not a regular file (--out - writes to standard output)"};
    case WriteTarget::Refused:
        throw FileError{"cannot save to " + error};
    }
}

// A configuration read from the receiver saved over an existing file keeps
// the file's descriptions of places that still hold the same device.
void KeepDescriptions(Configurator& core, const std::string& path)
{
    IniFile file;
    if (!file.Load(path) || !HoldsConfiguration(file))
        return;
    CellTable devices, relays;
    BuildDeviceTable(devices);
    BuildRelayTable(relays);
    PlaceDescriptions descriptions;
    ApplyConfigFile(file, devices, relays, descriptions);
    int dropped = 0;
    for (int row = 0; row < kDeviceRows; ++row) {
        const std::string& text = descriptions[static_cast<std::size_t>(row)];
        if (text.empty())
            continue;
        if (devices.GetCellText(row, devcol::Id) == core.DeviceTable().GetCellText(row, devcol::Id))
            core.SetDescription(row, text);
        else
            ++dropped;
    }
    if (dropped > 0)
        std::cerr << "zuvo-cli: " << dropped << " description" << (dropped == 1 ? "" : "s") << " of " << path
                  << " dropped: the place" << (dropped == 1 ? " holds" : "s hold") << " another device now"
                  << std::endl;
}

// Saves through the program's own Save As; the core reports a failed write.
bool SaveTo(Session& session, const std::string& path)
{
    session.Host().SetSavePath(path);
    session.Host().ResetFailures();
    session.Core().OnSaveConfigAs();
    return session.Host().Failures() == 0;
}

bool CopyToStdout(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::cout << in.rdbuf();
    std::cout.flush();
    return static_cast<bool>(std::cout);
}

std::string TempFileName()
{
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/zuvo-cli-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
        return {};
    close(fd);
    return buffer.data();
}

int WriteConfigurationOut(Session& session, const Args& args)
{
    if (auto out = args.values.find("--out"); out != args.values.end() && out->second != "-") {
        KeepDescriptions(session.Core(), out->second);
        return SaveTo(session, out->second) ? kExitOk : kExitUsage;
    }
    const std::string temp = TempFileName();
    if (temp.empty()) {
        std::cerr << "zuvo-cli: cannot make a temporary file: " << std::strerror(errno) << std::endl;
        return kExitUsage;
    }
    const bool ok = SaveTo(session, temp) && CopyToStdout(temp);
    std::remove(temp.c_str());
    return ok ? kExitOk : kExitUsage;
}

int CmdPorts()
{
    for (const auto& port : cli::ListSerialPorts())
        std::cout << port.name << '\t' << port.description << '\n';
    return kExitOk;
}

int CmdRead(const Args& args)
{
    if (!args.positional.empty())
        throw UsageError{"read takes no file argument; use --out FILE"};
    CheckOutPath(args);
    Session session(args);
    const std::string port = session.ResolvePort(args);
    if (!session.ConnectAndRead(port))
        return kExitLink;
    const int status = WriteConfigurationOut(session, args);
    session.Disconnect();
    return status;
}

int CmdWrite(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"write needs exactly one configuration FILE"};
    const std::string file = args.positional[0];
    const std::optional<IniFile> configuration = LoadConfiguration(file);
    if (!configuration || !HasOnlyKnownRelayModes(*configuration, file))
        return kExitUsage;
    Session session(args);
    const std::string port = session.ResolvePort(args);
    if (!session.ConnectAndRead(port))
        return kExitLink;
    session.Core().OpenConfig(file, *configuration);
    // Marked changed so that a send the module refuses shows as unsent.
    session.Core().SetChanged(true);
    session.Core().SendConfiguration();
    const bool sent = !session.Core().IsChanged();
    session.Disconnect();
    if (!sent) {
        std::cerr << "zuvo-cli: the configuration was not sent completely" << std::endl;
        return kExitLink;
    }
    std::cerr << "zuvo-cli: configuration " << file << " sent" << std::endl;
    return kExitOk;
}

int CmdLearn(const Args& args)
{
    const auto placeIt = args.values.find("--place");
    if (placeIt == args.values.end())
        throw UsageError{"learn needs --place N (1 to 180)"};
    const int place = ParseInt(placeIt->second, "--place", 1, kDeviceRows);
    int timeoutSeconds = 60;
    if (auto it = args.values.find("--timeout"); it != args.values.end())
        timeoutSeconds = ParseInt(it->second, "--timeout", 1, 3600);
    if (!args.positional.empty())
        throw UsageError{"learn takes no file argument; use --out FILE"};
    CheckOutPath(args);

    Session session(args);
    const std::string port = session.ResolvePort(args);
    if (!session.ConnectAndRead(port))
        return kExitLink;

    Configurator& core = session.Core();
    CellTable& devices = core.DeviceTable();
    devices.SetCurrentCell(place - 1, devcol::Id);
    core.SetLearnTimeoutMs(timeoutSeconds * 1000);
    core.SetChanged(false);
    core.OnLearnDevice();
    if (!core.IsChanged()) {
        std::cerr << "zuvo-cli: no device was learned into place " << place << std::endl;
        session.Disconnect();
        return kExitLink;
    }
    const std::string id = devices.GetCellText(place - 1, devcol::Id);
    // The send moves every device up over the empty places before it.
    int newPlace = 1;
    for (int row = 0; row < place - 1; ++row)
        if (!IsEmptyPlaceId(devices.GetCellText(row, devcol::Id)))
            ++newPlace;
    core.SendConfiguration();
    if (core.IsChanged()) {
        std::cerr << "zuvo-cli: the configuration was not sent completely" << std::endl;
        session.Disconnect();
        return kExitLink;
    }
    std::cout << "learned " << id << " at place " << newPlace << std::endl;
    int status = kExitOk;
    if (args.values.count("--out"))
        status = WriteConfigurationOut(session, args);
    session.Disconnect();
    return status;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void PrintJsonRows(const CellTable& table, int rows, int columns)
{
    std::cout << "[";
    for (int row = 0; row < rows; ++row) {
        std::cout << (row ? ",\n    [" : "\n    [");
        for (int column = 0; column < columns; ++column)
            std::cout << (column ? "," : "") << JsonString(table.GetCellText(row, column));
        std::cout << "]";
    }
    std::cout << "\n  ]";
}

int CmdShow(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"show needs exactly one configuration FILE"};
    const std::string file = args.positional[0];
    const std::optional<IniFile> configuration = LoadConfiguration(file);
    if (!configuration)
        return kExitUsage;
    Session session(args);
    Configurator& core = session.Core();
    BuildDeviceTable(core.DeviceTable());
    BuildRelayTable(core.RelayTable());
    session.Host().SetQuiet(true);
    core.OpenConfig(file, *configuration);

    const CellTable& devices = core.DeviceTable();
    const CellTable& relays = core.RelayTable();
    if (args.json) {
        std::cout << "{\n  \"devices\": ";
        PrintJsonRows(devices, kDeviceRows, devcol::Count);
        std::cout << ",\n  \"relays\": ";
        PrintJsonRows(relays, relayrow::Count, relaycol::Count);
        std::cout << ",\n  \"descriptions\": {";
        bool first = true;
        for (int row = 0; row < kDeviceRows; ++row) {
            const std::string& text = core.Description(row);
            if (text.empty())
                continue;
            std::cout << (first ? "\n    " : ",\n    ") << JsonString(std::to_string(row + 1)) << ": "
                      << JsonString(text);
            first = false;
        }
        std::cout << (first ? "}" : "\n  }") << "\n}\n";
        return kExitOk;
    }

    std::printf("%-16s", "Parameter");
    for (int output = 0; output < kOutputs; ++output)
        std::printf(" %-12s", OutputName(output));
    std::printf("\n");
    for (int row = 0; row < relayrow::Count; ++row) {
        std::printf("%-16s", relays.GetCellText(row, 0).c_str());
        for (int output = 0; output < kOutputs; ++output)
            std::printf(" %-12s", relays.GetCellText(row, relaycol::Output(output)).c_str());
        std::printf("\n");
    }
    std::printf("\n%-4s %-10s %-6s %-6s %-11s %s\n", "##", "ID", "Active", "Output", "Supervision",
                "Description");
    for (int row = 0; row < kDeviceRows; ++row) {
        std::string output = "?";
        for (int column = devcol::None; column <= devcol::Trbl; ++column)
            if (devices.GetCellText(row, column) == "1") {
                output = devices.GetColumn(column).heading;
                break;
            }
        std::printf("%-4s %-10s %-6s %-6s %-11s %s\n", devices.GetCellText(row, devcol::Place).c_str(),
                    devices.GetCellText(row, devcol::Id).c_str(),
                    devices.GetCellText(row, devcol::Active).c_str(), output.c_str(),
                    devices.GetCellText(row, devcol::Supervision).c_str(), core.Description(row).c_str());
    }
    return kExitOk;
}

int CmdMonitor(const Args& args)
{
    int seconds = -1;
    if (auto it = args.values.find("--seconds"); it != args.values.end())
        seconds = ParseInt(it->second, "--seconds", 1, 7 * 24 * 3600);
    Session session(args);
    const std::string port = session.ResolvePort(args);
    session.Host().SetEchoLog(true);
    if (!session.ConnectAndRead(port) && !session.Core().IsConnected())
        return kExitLink;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!gInterrupted && (seconds < 0 || std::chrono::steady_clock::now() < end)) {
        if (!session.Host().PumpOne())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    session.Disconnect();
    return kExitOk;
}

// What was printed must have arrived: a full disk or a closed pipe is a
// failed run, not a success.
int CheckOutput(int status)
{
    std::cout.flush();
    const bool written = static_cast<bool>(std::cout) && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written) {
        std::cerr << "zuvo-cli: cannot write the output: " << std::strerror(errno) << std::endl;
        return status == kExitOk ? kExitUsage : status;
    }
    if (gLogFailed) {
        std::cerr << "zuvo-cli: the communication log could not be written" << std::endl;
        return status == kExitOk || status == kExitLink ? kExitUsage : status;
    }
    return status;
}

int Run(int argc, char** argv)
{
    try {
        const Args args = Parse(argc, argv);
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
        throw UsageError{"unknown command \"" + args.command + "\""};
    } catch (const FileError& error) {
        std::cerr << "zuvo-cli: " << error.message << std::endl;
        return kExitUsage;
    } catch (const UsageError& error) {
        std::cerr << "zuvo-cli: " << error.message << " (see zuvo-cli --help)" << std::endl;
        return kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "zuvo-cli: " << error.what() << std::endl;
        return kExitLink;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    return CheckOutput(Run(argc, argv));
}
