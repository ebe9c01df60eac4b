// The communication module: the serial line through termios, or a serial
// device server over the network (NetLine). Handles are ids into a registry,
// so a stale, zero or foreign handle is refused, never dereferenced. A port
// that hangs up (adapter unplugged, pty master closed, connection closed)
// stays gone: reads give nothing and sends fail with a text that says so.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Only the operations of the header are exported; everything else stays hidden.
#pragma GCC visibility push(default)
#include "linkport/LinkPort.h"
#pragma GCC visibility pop
#include "linkport/NetLine.h"
#include "linkport/WriteAll.h"

// Helpers are marked maybe_unused: the test variants leave one operation out,
// and with it the only caller of some of them.
namespace {

[[maybe_unused]] constexpr int kSendTimeoutMs = 2000;

struct Port {
    int fd = -1;
    std::string path;
    std::unique_ptr<linkport::NetLine> net;  // a network port instead of fd
    termios saved{};
    bool haveSaved = false;
    bool ownsExclusive = false;   // we set the tty's exclusive flag ourselves
    std::mutex sendLock;          // one frame on the line at a time
    std::atomic<bool> gone{false};

    ~Port()
    {
        if (fd < 0)
            return;
        // The exclusive flag lives on the tty, not on this descriptor: leave
        // it set and a later open of the same port fails while anyone else
        // (a simulator holding its own end) keeps the tty alive. A refused
        // open must not clear it: the flag belongs to whoever holds the port.
        if (ownsExclusive)
            ioctl(fd, TIOCNXCL);
        if (haveSaved && !gone.load())
            tcsetattr(fd, TCSANOW, &saved);
        close(fd);
    }
};

std::mutex gLock;  // guards everything below
std::string gClientName;
std::string gLineSettings;
bool gConfigured = false;
std::map<LinkHandle, std::shared_ptr<Port>> gPorts;
[[maybe_unused]] LinkHandle gNextHandle = 0x4C500001;  // opaque ids, far from small integers
std::string gLastError = "No error.";

thread_local std::string tLastError;  // errors are per thread, like errno
thread_local std::string tLineSettings;  // the calling thread's own ConfigParams
thread_local bool tConfigured = false;

void SetError(std::string text)
{
    tLastError = text;
    std::lock_guard<std::mutex> lock(gLock);
    gLastError = std::move(text);
}

std::shared_ptr<Port> Find(LinkHandle handle)
{
    if (handle == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(gLock);
    const auto it = gPorts.find(handle);
    return it == gPorts.end() ? nullptr : it->second;
}

std::shared_ptr<Port> FindOrFail(LinkHandle handle)
{
    auto port = Find(handle);
    if (!port)
        SetError(handle == 0 ? "No connection is open." : "Invalid connection handle: no such connection is open.");
    return port;
}

[[maybe_unused]] std::string Trim(std::string s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

struct LineSettings {
    std::string port;
    long baud = 115200;
    speed_t speed = B115200;
    tcflag_t dataBits = CS8;
    char parity = 'N';
    int stopBits = 1;
};

[[maybe_unused]] bool SpeedFor(long baud, speed_t& speed)
{
    static const std::pair<long, speed_t> kSpeeds[] = {
        {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
        {460800, B460800}, {921600, B921600},
    };
    for (const auto& [value, code] : kSpeeds) {
        if (value == baud) {
            speed = code;
            return true;
        }
    }
    return false;
}

[[maybe_unused]] bool ParseNumber(const std::string& text, long& value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stol(text);
    return true;
}

// "<port>,<baud>,<data bits>,<parity>,<stop bits>"; the port is the text before
// the last four commas, so a path may itself hold commas.
[[maybe_unused]] bool ParseLineSettings(const std::string& text, LineSettings& out, std::string& error)
{
    std::string fields[4];
    std::string rest = text;
    for (int i = 3; i >= 0; --i) {
        const auto comma = rest.rfind(',');
        if (comma == std::string::npos) {
            error = "Invalid line settings \"" + text + "\": expected <port>,115200,8,N,1.";
            return false;
        }
        fields[i] = Trim(rest.substr(comma + 1));
        rest.erase(comma);
    }
    out.port = Trim(rest);
    if (out.port.empty()) {
        error = "Invalid line settings \"" + text + "\": no port is named.";
        return false;
    }
    long baud = 0, bits = 0, stop = 0;
    if (!ParseNumber(fields[0], baud) || !SpeedFor(baud, out.speed)) {
        error = "Invalid line settings \"" + text + "\": unsupported baud rate \"" + fields[0] + "\".";
        return false;
    }
    if (!ParseNumber(fields[1], bits) || bits < 5 || bits > 8) {
        error = "Invalid line settings \"" + text + "\": data bits must be 5 to 8.";
        return false;
    }
    out.baud = baud;
    out.dataBits = bits == 5 ? CS5 : bits == 6 ? CS6 : bits == 7 ? CS7 : CS8;
    if (fields[2].size() != 1 || std::string("NEOneo").find(fields[2][0]) == std::string::npos) {
        error = "Invalid line settings \"" + text + "\": parity must be N, E or O.";
        return false;
    }
    out.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[2][0])));
    if (!ParseNumber(fields[3], stop) || (stop != 1 && stop != 2)) {
        error = "Invalid line settings \"" + text + "\": stop bits must be 1 or 2.";
        return false;
    }
    out.stopBits = static_cast<int>(stop);
    return true;
}

[[maybe_unused]] linkport::ComPortSettings ComPortSettingsOf(const LineSettings& settings)
{
    linkport::ComPortSettings out;
    out.baud = static_cast<std::uint32_t>(settings.baud);
    out.dataBits = settings.dataBits == CS5 ? 5 : settings.dataBits == CS6 ? 6 : settings.dataBits == CS7 ? 7 : 8;
    out.parity = settings.parity;
    out.stopBits = static_cast<std::uint8_t>(settings.stopBits);
    return out;
}

[[maybe_unused]] std::string DevicePath(const std::string& port)
{
    return port.find('/') == std::string::npos ? "/dev/" + port : port;
}

[[maybe_unused]] LinkHandle Register(std::shared_ptr<Port> port)
{
    std::lock_guard<std::mutex> lock(gLock);
    LinkHandle handle = gNextHandle++;
    if (gNextHandle <= 0)
        gNextHandle = 0x4C500001;
    gPorts.emplace(handle, std::move(port));
    return handle;
}

[[maybe_unused]] std::string GroupOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {};
    std::string name;
    long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::string buffer(static_cast<std::size_t>(size > 0 ? size : 16384), '\0');
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        name = found->gr_name;
    else
        name = std::to_string(st.st_gid);
    return name;
}

[[maybe_unused]] std::string GoneText(const Port& port)
{
    if (port.net)
        return port.net->GoneText();
    return "The serial port " + port.path +
           " is gone (the adapter was unplugged or the line was closed). "
           "Check the adapter.";
}

[[maybe_unused]] std::string BusyText(const std::string& path)
{
    return "Cannot open serial port " + path +
           ": it is in use by another program. Close that program (or its connection) and connect again.";
}

[[maybe_unused]] std::string OpenFailureText(const std::string& path, const std::string& what, int err)
{
    if (err == EBUSY || err == EWOULDBLOCK)
        return BusyText(path);
    std::string text = "Cannot open serial port " + path + ": " + what + " failed: " + std::strerror(err) + ".";
    if (err == EACCES || err == EPERM) {
        const std::string group = GroupOf(path);
        text += " Your user may not use this port";
        if (!group.empty() && group != "root")
            text += ": join the group \"" + group + "\" (sudo usermod -aG " + group +
                    " $USER), then log out and in again";
        text += ".";
    } else if (err == ENOENT || err == ENODEV || err == ENXIO) {
        text += " There is no such port: check that the adapter is plugged in and the port name is right.";
    } else if (err == ENOTTY) {
        text += " This is not a serial port.";
    }
    return text;
}

[[maybe_unused]] void MarkGone(Port& port)
{
    port.gone.store(true);
}

[[maybe_unused]] std::string Where(const Port& port)
{
    return port.net ? port.path : "serial port " + port.path;
}

using linkport::IsHangup;

}  // namespace

extern "C" {

void ConfigParams(const char* clientName, const char* lineSettings)
{
    // Kept for the calling thread too, so that threads opening ports at once
    // each open their own.
    tLineSettings = lineSettings ? lineSettings : "";
    tConfigured = lineSettings != nullptr;
    std::lock_guard<std::mutex> lock(gLock);
    gClientName = clientName ? clientName : "";
    gLineSettings = lineSettings ? lineSettings : "";
    gConfigured = lineSettings != nullptr;
}

#ifndef LINKPORT_WITHOUT_WAIT_FOR_CONNECT
LinkHandle WaitForConnect(const char* clientName)
{
    std::string settingsText = tLineSettings;
    bool configured = tConfigured;
    if (!configured) {
        std::lock_guard<std::mutex> lock(gLock);
        settingsText = gLineSettings;
        configured = gConfigured;
    }
    if (!configured) {
        SetError("No serial port is configured for the connection.");
        return 0;
    }
    LineSettings settings;
    std::string error;
    if (!ParseLineSettings(settingsText, settings, error)) {
        SetError(error);
        return 0;
    }

    auto port = std::make_shared<Port>();
    if (linkport::IsNetworkPort(settings.port)) {
        port->path = settings.port;
        auto opened = linkport::NetLine::Open(settings.port, ComPortSettingsOf(settings), clientName ? clientName : "");
        if (!opened.Ok()) {
            SetError(opened.text);
            return 0;
        }
        port->net = std::move(opened.value);
        return Register(std::move(port));
    }
    port->path = DevicePath(settings.port);
    port->fd = open(port->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->fd < 0) {
        SetError(OpenFailureText(port->path, "open", errno));
        return 0;
    }
    if (!isatty(port->fd)) {
        SetError(OpenFailureText(port->path, "opening as a serial port", ENOTTY));
        return 0;
    }
    // flock catches a second open also where TIOCEXCL does not (root, same process).
    if (flock(port->fd, LOCK_EX | LOCK_NB) != 0) {
        SetError(OpenFailureText(port->path, "locking", errno));
        return 0;
    }
    // A pseudo-terminal lives on while its far end (a simulator, a serial
    // bridge) holds it, and its exclusive flag with it: set by a run that is
    // then killed, it would refuse every later open by an ordinary user. The
    // lock above, which dies with its holder, keeps others out there.
    struct stat st {};
    const bool pseudoTerminal = fstat(port->fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
                                major(st.st_rdev) <= 143;
    if (!pseudoTerminal) {
        if (ioctl(port->fd, TIOCEXCL) != 0) {
            SetError(OpenFailureText(port->path, "reserving for exclusive use", errno));
            return 0;
        }
        port->ownsExclusive = true;
    }
    if (tcgetattr(port->fd, &port->saved) != 0) {
        SetError(OpenFailureText(port->path, "reading the line settings", errno));
        return 0;
    }
    port->haveSaved = true;

    termios tio = port->saved;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= settings.dataBits | CLOCAL | CREAD;
    if (settings.parity != 'N')
        tio.c_cflag |= settings.parity == 'O' ? (PARENB | PARODD) : PARENB;
    if (settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, settings.speed) != 0 || cfsetospeed(&tio, settings.speed) != 0 ||
        tcsetattr(port->fd, TCSANOW, &tio) != 0) {
        SetError(OpenFailureText(port->path, "setting the line to " + settingsText, errno));
        return 0;
    }
    return Register(std::move(port));
}
#endif

void GetErrorString(char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return;
    std::string text = tLastError;
    if (text.empty()) {
        std::lock_guard<std::mutex> lock(gLock);
        text = gLastError;
    }
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void ClearBuffers(LinkHandle handle)
{
    const auto port = FindOrFail(handle);
    if (port && port->net)
        port->net->Clear();
    else if (port && !port->gone.load())
        tcflush(port->fd, TCIOFLUSH);
}

#ifndef LINKPORT_WITHOUT_SEND_BUFFER
int SendBuffer(LinkHandle handle, const unsigned char* bytes, unsigned short count)
{
    const auto port = FindOrFail(handle);
    if (!port)
        return 0;
    if (count == 0)
        return 1;
    if (!bytes) {
        SetError("Cannot send to " + Where(*port) + ": no data was given.");
        return 0;
    }
    if (port->net) {
        const zuvo::Status sent = port->net->Send(bytes, count, kSendTimeoutMs);
        if (sent.Ok())
            return 1;
        SetError(sent.text);
        return 0;
    }

    std::lock_guard<std::mutex> lock(port->sendLock);
    if (port->gone.load()) {
        SetError(GoneText(*port));
        return 0;
    }
    const linkport::WriteResult result = linkport::WriteAll(port->fd, bytes, count, kSendTimeoutMs, false);
    switch (result.outcome) {
    case linkport::WriteResult::Outcome::Done:
        return 1;
    case linkport::WriteResult::Outcome::Gone:
        MarkGone(*port);
        SetError(GoneText(*port));
        return 0;
    case linkport::WriteResult::Outcome::Failed:
        SetError("Cannot send to serial port " + port->path + ": " + std::strerror(result.error) + ".");
        return 0;
    case linkport::WriteResult::Outcome::TimedOut:
        break;
    }
    SetError("Cannot send to serial port " + port->path + ": the line took only " + std::to_string(result.done) +
             " of " + std::to_string(count) + " bytes within " + std::to_string(kSendTimeoutMs / 1000) +
             " seconds. Check the cable and the receiver.");
    return 0;
}
#endif

int IsBufferNotEmpty(LinkHandle handle)
{
    const auto port = FindOrFail(handle);
    if (port && port->net)
        return static_cast<int>(std::min<std::size_t>(port->net->Waiting(), 65536));
    if (!port || port->gone.load())
        return 0;
    int waiting = 0;
    if (ioctl(port->fd, FIONREAD, &waiting) != 0) {
        if (IsHangup(errno))
            MarkGone(*port);
        return 0;
    }
    return std::clamp(waiting, 0, 65536);
}

#ifndef LINKPORT_WITHOUT_READ_BUFFER
int ReadBuffer(LinkHandle handle, unsigned char* dest, int maxCount)
{
    const auto port = FindOrFail(handle);
    if (!port || !dest || maxCount <= 0)
        return 0;
    if (port->net)
        return static_cast<int>(port->net->Read(dest, static_cast<std::size_t>(maxCount)));
    if (port->gone.load())
        return 0;
    for (;;) {
        const ssize_t n = read(port->fd, dest, static_cast<std::size_t>(maxCount));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0) {
            // With VMIN and VTIME at 0 an empty read is "nothing yet"; only a
            // hung-up terminal also refuses the ioctl.
            int waiting = 0;
            if (ioctl(port->fd, FIONREAD, &waiting) != 0 && IsHangup(errno))
                MarkGone(*port);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (IsHangup(errno))
            MarkGone(*port);
        return 0;
    }
}
#endif

void Disconnection(LinkHandle* handle)
{
    if (!handle)
        return;
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::mutex> lock(gLock);
        const auto it = gPorts.find(*handle);
        if (it != gPorts.end()) {
            port = std::move(it->second);
            gPorts.erase(it);
        }
    }
    *handle = 0;
    // The descriptor closes when the last operation still using it returns.
}

int WaitForDataOrWake(LinkHandle handle, int wakeFd, int timeoutMs)
{
    const auto port = FindOrFail(handle);
    timeoutMs = std::clamp(timeoutMs, 0, 60000);
    if (port && port->net) {
        const int ready = port->net->Wait(wakeFd, timeoutMs);
        if (ready < 0)
            SetError(port->net->GoneText());
        return ready;
    }
    if (port && port->gone.load()) {
        SetError(GoneText(*port));
        return -1;
    }
    // An unknown handle still waits (for a wake-up only), so a loop around it never spins.
    pollfd pfds[2] = {{port ? port->fd : -1, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = 0;
    do {
        ready = poll(pfds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return 0;
    if (wakeFd >= 0 && (pfds[1].revents & POLLIN))
        return 2;
    if (pfds[0].revents & POLLIN) {
        int waiting = 0;
        if (ioctl(port->fd, FIONREAD, &waiting) == 0 && waiting > 0)
            return 1;
    }
    if (pfds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        MarkGone(*port);
        SetError(GoneText(*port));
        return -1;
    }
    return (pfds[0].revents & POLLIN) ? 1 : 0;
}

int WaitForData(LinkHandle handle, int timeoutMs)
{
    const int ready = WaitForDataOrWake(handle, -1, timeoutMs);
    if (ready >= 0)
        return ready;
    // Gone: still wait the whole time, so a loop around this never spins.
    if (timeoutMs > 0)
        usleep(static_cast<useconds_t>(std::min(timeoutMs, 60000)) * 1000);
    return 0;
}

}  // extern "C"
