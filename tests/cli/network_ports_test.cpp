// zuvo-cli reaching zuvo-sim through a real serial device server (ser2net on
// the loopback address, raw TCP and Telnet with the com-port option), and
// through servers of the test's own that misbehave.
#include <fcntl.h>
#include <sys/file.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "LoopbackServer.h"
#include "ScratchDir.h"
#include "Ser2net.h"

namespace {

using namespace zuvo::test;

// Serial numbers and a key number whose bytes are 0xFF, so the device lists
// carry the byte Telnet escapes, in both directions.
const char* const kConfigWithFF =
    "[Devices]\r\n"
    "001=FFFFFE,1,0,1,0,0,0,0,1\r\n"
    "002=FF00FF.7,1,0,0,0,1,0,0,0\r\n"
    "003=12FF34,1,1,0,0,0,0,0,1\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n"
    "R3=0,Toggle,12 sec,250 min\r\n";

const char* const kChangedWithFF =
    "[Devices]\r\n"
    "001=FFFFFE,1,0,1,0,0,0,0,1\r\n"
    "002=FF00FF.7,1,0,0,0,1,0,0,0\r\n"
    "003=12FF34,1,1,0,0,0,0,0,1\r\n"
    "004=FF7FFF,1,0,0,1,0,0,0,0\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n"
    "R2=0,Toggle,250 sec,7 min\r\n";

class NetworkPortTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", dir_.Path().c_str(), 1); }

    std::string Path(const std::string& name) const { return dir_.File(name); }
    void WriteFile(const std::string& name, const std::string& text) const { WriteBytes(Path(name), text); }
    std::string ReadFile(const std::string& name) const { return ReadBytes(Path(name)); }
    // Both hold what the receiver would: diff finds no difference.
    static void ExpectSame(const std::string& a, const std::string& b)
    {
        const Result diff = RunCli({"diff", a, b});
        EXPECT_EQ(diff.status, 0) << diff.err;
        EXPECT_EQ(diff.out, "");
    }

    ScratchDir dir_;
};

class ThroughSer2net : public NetworkPortTest, public ::testing::WithParamInterface<Ser2net::Mode> {};

INSTANTIATE_TEST_SUITE_P(Modes, ThroughSer2net, ::testing::Values(Ser2net::Mode::Raw, Ser2net::Mode::Rfc2217),
                         [](const auto& info) { return info.param == Ser2net::Mode::Raw ? "Raw" : "Rfc2217"; });

// Read-out, write with read-back, learning, find and diff through the
// server, with 0xFF in the frames both ways.
TEST_P(ThroughSer2net, ReadsWritesAndLearns)
{
    WriteFile("start.zuvo", kConfigWithFF);
    SimProcess sim({"--config", Path("start.zuvo"), "--state", Path("state.zuvo")});
    ASSERT_FALSE(sim.Port().empty());
    Ser2net server(sim.Port(), GetParam());
    ASSERT_TRUE(server.Ok()) << server.Error();
    const std::string url = server.Url();

    const Result read = RunCli({"read", "--port", url, "--out", Path("read.zuvo")});
    ASSERT_EQ(read.status, 0) << read.err;
    ExpectSame(Path("read.zuvo"), Path("start.zuvo"));

    // Sent with 0xFF in it and read back by the write itself.
    WriteFile("changed.zuvo", kChangedWithFF);
    const Result write = RunCli({"write", "--port", url, Path("changed.zuvo")});
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_NE(write.err.find("sent and verified"), std::string::npos) << write.err;
    ExpectSame(Path("state.zuvo"), Path("changed.zuvo"));

    std::atomic<bool> done{false};
    std::thread radio([&] {
        while (!done) {
            sim.Command("device FFABFF 03");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const Result learn = RunCli({"learn", "--port", url, "--place", "9", "--timeout", "30"});
    done = true;
    radio.join();
    ASSERT_EQ(learn.status, 0) << learn.err;
    EXPECT_EQ(learn.out, "learned FFABFF at place 5\n");
    const Result state = RunCli({"show", Path("state.zuvo"), "--json"});
    EXPECT_NE(state.out.find(R"(["005","FFABFF","1","1","0","0","0","0","0","0"])"), std::string::npos);

    const Result diff = RunCli({"diff", "receiver", Path("state.zuvo"), "--port", url});
    EXPECT_EQ(diff.status, 0) << diff.err << diff.out;

    const std::string closed = "tcp://127.0.0.1:" + std::to_string(FreePort());
    const Result found = RunCli({"find", "--port", url, "--port", closed});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, url + "\tZUVO ver. 1.3 / 2.0\n");
    EXPECT_NE(found.err.find(closed + ": cannot open"), std::string::npos) << found.err;
}

// The server killed mid-session is a lost line: monitor says so and ends
// with 1 (bounded here by the run's time limit, not timed).
TEST_P(ThroughSer2net, ServerGoneEndsTheSession)
{
    SimProcess sim({});
    Ser2net server(sim.Port(), GetParam());
    ASSERT_TRUE(server.Ok()) << server.Error();
    Result monitor;
    std::thread run([&] {
        monitor = RunCli({"monitor", "--port", server.Url(), "--log", dir_.File("comm.log")}, Timeout(60000));
    });
    // Past the read-out, whatever the machine's load.
    EXPECT_TRUE(WaitForText(dir_.File("comm.log"), "Received output configurations: ", 50000));
    server.Kill();
    run.join();
    EXPECT_EQ(monitor.status, 1) << monitor.err;
    EXPECT_NE(monitor.err.find("The connection to the receiver was lost."), std::string::npos) << monitor.err;
    EXPECT_NE(monitor.err.find(server.Url() + " is gone"), std::string::npos) << monitor.err;
}

// Where nothing listens, the connection is refused at once and the text says
// where and why.
TEST_F(NetworkPortTest, ClosedPortIsRefused)
{
    const std::string hostPort = "127.0.0.1:" + std::to_string(FreePort());
    for (const char* scheme : {"tcp://", "rfc2217://"}) {
        const Result read = RunCli({"read", "--port", scheme + hostPort}, Timeout(15000));
        EXPECT_EQ(read.status, 1) << scheme;
        EXPECT_NE(read.err.find("Cannot connect to " + hostPort), std::string::npos) << read.err;
        EXPECT_NE(read.err.find("refused"), std::string::npos) << read.err;
    }
}

// A server that takes the connection and then says nothing, not even to
// the Telnet negotiation: the read-out gives up as with a silent receiver.
TEST_F(NetworkPortTest, ServerThatNeverAnswersIsACommunicationProblem)
{
    ServerThread mute([](int fd, const std::atomic<bool>& stop) {
        std::uint8_t buffer[512];
        while (!stop) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 50) > 0 && recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    });
    ASSERT_TRUE(mute.Ok());
    for (const char* scheme : {"tcp", "rfc2217"}) {
        const Result read = RunCli({"read", "--port", mute.Url(scheme)}, Timeout(30000));
        EXPECT_EQ(read.status, 1) << scheme;
        EXPECT_NE(read.err.find("Communication problem!"), std::string::npos) << read.err;
    }
    EXPECT_EQ(mute.Connections(), 2);
}

// A server whose bytes arrive one at a time, each after a pause: frames are
// put together from the pieces, and the read-out is whole.
TEST_F(NetworkPortTest, TricklingServerStillGivesTheWholeReadOut)
{
    WriteFile("start.zuvo", kConfigWithFF);
    SimProcess sim({"--config", Path("start.zuvo")});
    const std::string terminal = sim.Port();
    ServerThread slow([&terminal](int fd, const std::atomic<bool>& stop) {
        const int tty = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (tty < 0)
            return;
        while (!stop) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {tty, POLLIN, 0}};
            if (poll(fds, 2, 50) <= 0)
                continue;
            std::uint8_t buffer[512];
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0 || write(tty, buffer, static_cast<std::size_t>(n)) != n)
                    break;
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = read(tty, buffer, sizeof buffer);
                for (ssize_t i = 0; i < n; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    if (!SendBytes(fd, {buffer[i]}))
                        break;
                }
            }
        }
        close(tty);
    });
    ASSERT_TRUE(slow.Ok());
    const Result read = RunCli({"read", "--port", slow.Url(), "--out", Path("read.zuvo")}, Timeout(60000));
    ASSERT_EQ(read.status, 0) << read.err;
    ExpectSame(Path("read.zuvo"), Path("start.zuvo"));
}

// zuvo-sim serves its receiver over TCP itself, one client at a time.
TEST_F(NetworkPortTest, SimulatorListensWhereAsked)
{
    WriteFile("start.zuvo", kConfigWithFF);
    SimProcess sim({"--config", Path("start.zuvo"), "--listen", "0"});
    const std::string url = sim.NextLine();
    ASSERT_EQ(url.rfind("tcp://127.0.0.1:", 0), 0u) << url;
    const Result read = RunCli({"read", "--port", url, "--out", Path("read.zuvo")});
    ASSERT_EQ(read.status, 0) << read.err;
    ExpectSame(Path("read.zuvo"), Path("start.zuvo"));
    // Its terminal stays usable once the client has gone.
    const Result direct = RunCli({"read", "--port", sim.Port()});
    EXPECT_EQ(direct.status, 0) << direct.err;
}

}  // namespace
