// The communication module's network ports, loaded like the program loads
// it, against servers the test plays itself byte by byte.
#include <dirent.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkSupport.h"
#include "LoopbackServer.h"
#include "Ser2net.h"

using namespace linktest;
using zuvo::test::FreePort;
using zuvo::test::Listener;
using zuvo::test::ReceiveBytes;
using zuvo::test::SendBytes;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WILL = 251, WONT = 252, SB = 250, SE = 240;

// The module's own socket to the given local port, found among this
// process's descriptors.
int ModuleSocketTo(int port)
{
    int found = -1;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const int fd = atoi(entry->d_name);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            found = fd;
    }
    if (dir)
        closedir(dir);
    return found;
}

// Everything the module has for the host within timeoutMs.
Bytes ReadFromModule(Module& module, LinkHandle handle, std::size_t count, int timeoutMs)
{
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (module.WaitForDataOrWake(handle, -1, 20) < 0)
            break;
        const int waiting = module.IsBufferNotEmpty(handle);
        std::uint8_t buffer[256];
        const int n = module.ReadBuffer(handle, buffer, std::min<int>(std::max(waiting, 1), sizeof buffer));
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

class NetPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(module.handle, nullptr) << dlerror(); }
    Module module;
};

TEST_F(NetPortTest, RawTcpCarriesBytesUnchangedAndNoticesTheCloseAsALostLine)
{
    Listener server;
    ASSERT_TRUE(server.Ok());
    LinkHandle handle = module.Open(server.Url());
    ASSERT_NE(handle, 0) << module.Error();
    const int peer = server.Accept(5000);
    ASSERT_GE(peer, 0);

    // Frames go out at once, whole, with no coalescing delay; a dead peer is
    // found by keep-alive probes.
    const int own = ModuleSocketTo(server.Port());
    ASSERT_GE(own, 0);
    int option = 0;
    socklen_t length = sizeof option;
    ASSERT_EQ(getsockopt(own, IPPROTO_TCP, TCP_NODELAY, &option, &length), 0);
    EXPECT_NE(option, 0);
    ASSERT_EQ(getsockopt(own, SOL_SOCKET, SO_KEEPALIVE, &option, &length), 0);
    EXPECT_NE(option, 0);

    const Bytes out = {0xA5, 0xFF, 0xFF, 0x0D, 0x00, 0x0A, 0xFF};
    ASSERT_NE(module.SendBuffer(handle, out.data(), static_cast<unsigned short>(out.size())), 0) << module.Error();
    EXPECT_EQ(ReceiveBytes(peer, out.size(), 5000), out);
    const Bytes in = {0xFF, 0xFD, 0x2C, 0x0D, 0x00, 0xA5};  // no Telnet here: taken as it is
    ASSERT_TRUE(SendBytes(peer, in));
    EXPECT_EQ(ReadFromModule(module, handle, in.size(), 5000), in);

    // What waits is dropped by a clear.
    ASSERT_TRUE(SendBytes(peer, {1, 2, 3}));
    ASSERT_EQ(module.WaitForDataOrWake(handle, -1, 5000), 1);
    module.ClearBuffers(handle);
    EXPECT_EQ(module.IsBufferNotEmpty(handle), 0);

    // Bytes sent before the close are still read; then the line is gone.
    ASSERT_TRUE(SendBytes(peer, {0x42}));
    close(peer);
    EXPECT_EQ(ReadFromModule(module, handle, 1, 5000), Bytes{0x42});
    EXPECT_EQ(module.WaitForDataOrWake(handle, -1, 5000), -1);
    EXPECT_THAT(module.Error(), HasSubstr(server.Url() + " is gone"));
    EXPECT_EQ(module.SendBuffer(handle, out.data(), 1), 0);
    EXPECT_THAT(module.Error(), HasSubstr("is gone"));
    module.Disconnection(&handle);
}

// Sends from fd without blocking until the peer takes nothing for quietMs or
// limit bytes went: how many went.
std::size_t Flood(int fd, const Bytes& pattern, std::size_t limit, int quietMs)
{
    std::size_t sent = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (sent < limit &&
           std::chrono::steady_clock::now() - lastProgress < std::chrono::milliseconds(quietMs)) {
        const ssize_t n = send(fd, pattern.data(), pattern.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            lastProgress = std::chrono::steady_clock::now();
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return sent;
}

// A raw peer that sends faster than the host reads fills a fixed buffer and
// then the socket: TCP holds it back, the module's memory does not grow.
TEST_F(NetPortTest, ARawFloodIsHeldBackByTcpNotStored)
{
    Listener server;
    ASSERT_TRUE(server.Ok());
    LinkHandle handle = module.Open(server.Url());
    ASSERT_NE(handle, 0) << module.Error();
    const int peer = server.Accept(5000);
    ASSERT_GE(peer, 0);
    constexpr std::size_t kLimit = 64u << 20;
    std::atomic<bool> flooding{true};
    // The host keeps looking (each look reads the socket) but takes nothing.
    std::thread host([&] {
        while (flooding)
            if (module.WaitForDataOrWake(handle, -1, 10) >= 0)
                module.IsBufferNotEmpty(handle);
    });
    const std::size_t sent = Flood(peer, Bytes(65536, 0x55), kLimit, 500);
    flooding = false;
    host.join();
    EXPECT_LT(sent, kLimit) << "the module kept reading";
    EXPECT_LE(module.IsBufferNotEmpty(handle), 64 * 1024);
    close(peer);
    module.Disconnection(&handle);
}

// A Telnet server that floods option requests and reads nothing ends the
// line once its answers stop going out, not when TCP gives up.
TEST_F(NetPortTest, ATelnetOptionFloodThatReadsNothingEndsTheLine)
{
    Listener server;
    ASSERT_TRUE(server.Ok());
    LinkHandle handle = module.Open(server.Url("rfc2217"));
    ASSERT_NE(handle, 0) << module.Error();
    const int peer = server.Accept(5000);
    ASSERT_GE(peer, 0);
    // Small buffers both ways: the answers back up after a few kilobytes, not megabytes.
    int small = 4096;
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const int own = ModuleSocketTo(server.Port());
    ASSERT_GE(own, 0);
    setsockopt(own, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    Bytes requests;
    for (int option = 0; option < 256; ++option)
        requests.insert(requests.end(), {IAC, static_cast<std::uint8_t>(option % 2 ? DO : WILL),
                                         static_cast<std::uint8_t>(option)});
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        while (flooding)
            Flood(peer, requests, 1u << 20, 50);
    });
    int waited = 0;
    for (int pass = 0; pass < 300 && waited >= 0; ++pass)  // 30 s at most: far beyond the answer time
        waited = module.WaitForDataOrWake(handle, -1, 100);
    flooding = false;
    flood.join();
    EXPECT_EQ(waited, -1);
    EXPECT_THAT(module.Error(), HasSubstr("takes nothing sent to it"));
    close(peer);
    module.Disconnection(&handle);
}

// A Telnet server that says more than the module needs: every request is
// answered, the line settings follow the server's agreement, and 0xFF is
// escaped both ways.
TEST_F(NetPortTest, Rfc2217NegotiatesSetsTheLineAndEscapes)
{
    Listener server;
    ASSERT_TRUE(server.Ok());
    LinkHandle handle = module.Open(server.Url("rfc2217"));
    ASSERT_NE(handle, 0) << module.Error();
    const int peer = server.Accept(5000);
    ASSERT_GE(peer, 0);
    const Bytes offers = {IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 3, IAC, DO, 3, IAC, WILL, 44};
    EXPECT_EQ(ReceiveBytes(peer, offers.size(), 5000), offers);

    // Agreement, an echo offer, a terminal-type request, then data.
    ASSERT_TRUE(SendBytes(peer, {IAC, DO, 0, IAC, WILL, 0, IAC, DO, 44, IAC, WILL, 1, IAC, DO, 24, 0xA5, IAC, IAC, 0x07}));
    EXPECT_EQ(ReadFromModule(module, handle, 3, 5000), (Bytes{0xA5, 0xFF, 0x07}));
    const Bytes answers = ReceiveBytes(peer, 200, 500);
    const Bytes baud = {IAC, SB, 44, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE};
    EXPECT_NE(std::search(answers.begin(), answers.end(), baud.begin(), baud.end()), answers.end());
    for (const Bytes& refusal : {Bytes{IAC, DONT, 1}, Bytes{IAC, WONT, 24}})
        EXPECT_NE(std::search(answers.begin(), answers.end(), refusal.begin(), refusal.end()), answers.end());

    const Bytes frame = {0xA5, 0xFF, 0x05};
    ASSERT_NE(module.SendBuffer(handle, frame.data(), static_cast<unsigned short>(frame.size())), 0) << module.Error();
    EXPECT_EQ(ReceiveBytes(peer, 4, 5000), (Bytes{0xA5, 0xFF, 0xFF, 0x05}));
    module.ClearBuffers(handle);
    EXPECT_EQ(ReceiveBytes(peer, 7, 5000), (Bytes{IAC, SB, 44, 12, 3, IAC, SE}));
    close(peer);
    module.Disconnection(&handle);
}

struct ConnectCase {
    const char* name;
    std::string port;
    std::vector<std::string> expected;
};

TEST_F(NetPortTest, ConnectFailuresNameTheAddressAndSayWhy)
{
    const std::string closed = std::to_string(FreePort());
    // A listener whose queue is full takes no more connections: the next
    // attempt waits unanswered.
    Listener full(0);
    ASSERT_TRUE(full.Ok());
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(full.Port()));
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const ConnectCase cases[] = {
        {"closed port", "tcp://127.0.0.1:" + closed, {"127.0.0.1:" + closed, "refused"}},
        {"closed port, Telnet", "RFC2217://localhost:" + closed, {"localhost:" + closed, "refused"}},
        {"unanswered", "tcp://127.0.0.1:" + std::to_string(full.Port()), {"127.0.0.1:", "timed out after 5 seconds"}},
        {"unknown host", "tcp://no-such-host.invalid:4001", {"no-such-host.invalid:4001", "cannot be found"}},
        {"no port", "tcp://127.0.0.1", {"no port number"}},
        {"port 0", "tcp://127.0.0.1:0", {"from 1 to 65535"}},
        {"port too large", "rfc2217://127.0.0.1:65536", {"from 1 to 65535", "rfc2217://HOST:PORT"}},
        {"no host", "tcp://:4001", {"no host"}},
        {"IPv6 without brackets", "tcp://::1:4001", {"in brackets"}},
        {"bracket left open", "tcp://[::1:4001", {"not closed"}},
    };
    for (const ConnectCase& c : cases) {
        EXPECT_EQ(module.Open(c.port), 0) << c.name;
        for (const std::string& piece : c.expected)
            EXPECT_THAT(module.Error(), HasSubstr(piece)) << c.name;
    }
    close(filler);

    // IPv6 in brackets, where the loopback has it.
    const int v6 = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof any6;
    if (v6 >= 0 && bind(v6, reinterpret_cast<sockaddr*>(&any6), sizeof any6) == 0 && listen(v6, 1) == 0 &&
        getsockname(v6, reinterpret_cast<sockaddr*>(&any6), &length) == 0) {
        LinkHandle handle = module.Open("tcp://[::1]:" + std::to_string(ntohs(any6.sin6_port)));
        EXPECT_NE(handle, 0) << module.Error();
        module.Disconnection(&handle);
    }
    if (v6 >= 0)
        close(v6);
}

}  // namespace
