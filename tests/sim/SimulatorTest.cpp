// The simulated receiver, seen from a host that talks to it through the
// communication module; and the zuvo-sim program end to end.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

#include "LinkSupport.h"
#include "config/ConfigFile.h"
#include "config/Tables.h"
#include "sim/BackgroundSaver.h"
#include "sim/ConfigStore.h"
#include "sim/Receiver.h"

using namespace linktest;
using ::testing::HasSubstr;
namespace sim = zuvo::sim;

namespace {

// Starts from the defaults and puts a device at every seventh place. Place 14, for instance, gets
// serial 0x400000 + 14 * 0x111 = 0x400EEE, output 14 % 6 = 2, is active because 14 is even, and
// has no supervision because 14 % 3 = 2. The fifteen output bytes group into five three-byte
// entries.
sim::StoredConfig SampleConfig()
{
    sim::StoredConfig config = sim::DefaultStoredConfig();
    for (int place = 0; place < zuvo::kPlaces; ++place) {
        if (place % 7 == 0) {
            zuvo::DeviceEntry e;
            e.serial = 0x400000u + static_cast<std::uint32_t>(place) * 0x111u;
            e.output = static_cast<unsigned>(place % 6);
            e.active = place % 2 == 0;
            e.supervision = place % 3 == 0;
            config.devices[place] = zuvo::EncodeDeviceEntry(e);
        }
    }
    const std::uint8_t outputs[zuvo::kOutputListDataLen] = {0x07, 5, 60, 0x02, 1, 250, 0x08, 30, 1,
                                                           0x00, 250, 250, 0x0D, 9, 99};
    std::copy(std::begin(outputs), std::end(outputs), config.outputs.begin());
    return config;
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every fixture test runs with paceLine set. The receiver is started before the host end
        // opens PortPath, since that names the port Start created.
        sim::ReceiverOptions options;
        options.paceLine = true;
        receiver = std::make_unique<sim::Receiver>(options);
        const zuvo::Status started = receiver->Start();
        ASSERT_TRUE(started.Ok()) << started.text;
        // dlerror supplies the reason when the communication module's handle is null.
        ASSERT_NE(module.handle, nullptr) << dlerror();
        host = std::make_unique<HostEnd>(module, receiver->PortPath());
        ASSERT_NE(host->handle, 0) << module.Error();
    }
    void TearDown() override
    {
        // The host end is closed first, while the receiver's port still exists.
        host.reset();
        if (receiver)
            receiver->Stop();
    }

    // The acknowledgement and the reply (if any) for one request.
    std::vector<zuvo::RFMSG> Exchange(const zuvo::RFMSG& request, std::size_t expected)
    {
        EXPECT_TRUE(host->Send(request)) << module.Error();
        // Waits up to 5000 ms for the expected number of frames; fewer come back on timeout, which
        // callers check through frames.size().
        return host->Receive(expected, 5000);
    }

    Module module;
    std::unique_ptr<sim::Receiver> receiver;
    std::unique_ptr<HostEnd> host;
};

TEST_F(SimulatorTest, AcknowledgesAndAnswersEveryRequest)
{
    const sim::StoredConfig config = SampleConfig();
    receiver->SetConfig(config);
    receiver->SetVersion({4, 2, 7, 1});

    struct Case {
        const char* name;
        zuvo::RFMSG request;
        std::vector<std::uint8_t> reply;
    };
    // Builds the expected reply to a list request: the list number, then the four-byte entry of
    // each place from number * kPlacesPerList on.
    auto list = [&](std::uint8_t number) {
        std::vector<std::uint8_t> bytes = {number};
        for (int k = 0; k < zuvo::kPlacesPerList; ++k) {
            std::uint8_t entry[4];
            zuvo::WriteDeviceEntryValue(config.devices[number * zuvo::kPlacesPerList + k], entry);
            bytes.insert(bytes.end(), entry, entry + 4);
        }
        return bytes;
    };
    // SetVersion({4, 2, 7, 1}) comes back as 2, 4, 1, 7: each pair of bytes is swapped in the
    // reply.
    const Case cases[] = {
        {"version", Msg(0x05), {2, 4, 1, 7}},
        {"list 0", Msg(0x0C, {0}), list(0)},
        {"list 1", Msg(0x0C, {1}), list(1)},
        {"list 2", Msg(0x0C, {2}), list(2)},
        {"outputs", Msg(0x85), std::vector<std::uint8_t>(config.outputs.begin(), config.outputs.end())},
    };
    for (const auto& c : cases) {
        const auto frames = Exchange(c.request, 2);
        ASSERT_EQ(frames.size(), 2u) << c.name;
        // Every request gets the acknowledgement (ID 0x01) first, then a reply carrying the
        // request's own ID and the expected data.
        EXPECT_EQ(frames[0].id, 0x01) << c.name << ": the acknowledgement comes first";
        EXPECT_EQ(frames[1].id, c.request.id) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(frames[1].data, frames[1].data + frames[1].dataLen), c.reply) << c.name;
    }
    // The host can read the last reply before the simulator has counted it.
    receiver->WaitFor([](const sim::Counters& c) { return c.repliesSent >= 5; }, 5000);
    // framesById counts received frames per ID: one version request, three list requests and one
    // output request.
    const sim::Counters counters = receiver->GetCounters();
    EXPECT_EQ(counters.framesById[0x05], 1u);
    EXPECT_EQ(counters.framesById[0x0C], 3u);
    EXPECT_EQ(counters.framesById[0x85], 1u);
    EXPECT_EQ(counters.repliesSent, 5u);
    // rejected counts the frames the host could not accept; none are expected here.
    EXPECT_EQ(host->rejected, 0);
}

TEST_F(SimulatorTest, TakesDeviceAndOutputListsIntoItsConfiguration)
{
    const sim::StoredConfig wanted = SampleConfig();
    for (std::uint8_t number = 0; number < 3; ++number) {
        // Each of the three lists is sent with every entry filled and dataLen set to the full list
        // length; each gets only the acknowledgement back.
        zuvo::RFMSG msg = Msg(0x0D, {number});
        for (int k = 0; k < zuvo::kPlacesPerList; ++k)
            zuvo::WriteDeviceEntryValue(wanted.devices[number * zuvo::kPlacesPerList + k], msg.data + 1 + 4 * k);
        msg.dataLen = zuvo::kDeviceListDataLen;
        const auto frames = Exchange(msg, 1);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].id, 0x01);
    }
    zuvo::RFMSG outputs = Msg(0x84);
    std::copy(wanted.outputs.begin(), wanted.outputs.end(), outputs.data);
    outputs.dataLen = zuvo::kOutputListDataLen;
    ASSERT_EQ(Exchange(outputs, 1).size(), 1u);

    // The configuration is compared only once the receiver has counted the output list, the last
    // frame sent; the acknowledgement alone does not show that it has been counted.
    ASSERT_TRUE(receiver->WaitFor([](const sim::Counters& c) { return c.framesById[0x84] == 1; }, 5000));
    EXPECT_EQ(receiver->GetConfig(), wanted);
    // No reply follows a list the host sends.
    EXPECT_TRUE(host->Receive(1, 300).empty());
}

TEST_F(SimulatorTest, MalformedRequestsAreAcknowledgedButChangeNothing)
{
    const sim::StoredConfig before = SampleConfig();
    receiver->SetConfig(before);
    zuvo::RFMSG shortList = Msg(0x0D, {1, 0xFF, 0xFF, 0xFF, 0xFF});
    zuvo::RFMSG badNumber = Msg(0x0D, {3});
    badNumber.dataLen = zuvo::kDeviceListDataLen;
    // Cases: list requests for number 3 or with no number, a list holding one entry's bytes, a
    // full-length list numbered 3, an output list of three bytes, and two other IDs. Each must get
    // exactly one acknowledgement.
    const zuvo::RFMSG cases[] = {Msg(0x0C, {3}), Msg(0x0C), shortList, badNumber, Msg(0x84, {1, 2, 3}), Msg(0x03),
                                 Msg(0x42, {9})};
    for (const auto& request : cases) {
        const auto frames = Exchange(request, 1);
        ASSERT_EQ(frames.size(), 1u) << "ID " << int(request.id);
        EXPECT_EQ(frames[0].id, 0x01);
    }
    // No reply and no change of configuration follow, and repliesSent stays at 0.
    EXPECT_TRUE(host->Receive(1, 500).empty());
    EXPECT_EQ(receiver->GetCounters().repliesSent, 0u);
    EXPECT_EQ(receiver->GetConfig(), before);
}

TEST_F(SimulatorTest, CountsTheHostsAcknowledgementsAndAnswersBadFramesWithANak)
{
    // Two 0x01 frames and one 0x02 frame from the host; the counts below show the receiver takes
    // 0x02 as a NAK.
    ASSERT_TRUE(host->Send(Msg(0x01)));
    ASSERT_TRUE(host->Send(Msg(0x01)));
    ASSERT_TRUE(host->Send(Msg(0x02)));
    // A version request with a broken CRC, then a broken acknowledgement.
    ASSERT_TRUE(host->SendRaw({0xA5, 0x05, 0x05, 0x9E, 0x14}));
    ASSERT_TRUE(host->SendRaw({0xA5, 0x01, 0x05, 0x06, 0x11}));
    // Two frames are asked for, but only one arrives: a single 0x02 frame in answer to the two bad
    // frames.
    const auto frames = host->Receive(2, 1000);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x02);
    // badFrames counts both broken frames and neither counts as an acknowledgement, so
    // AcksReceived stays at the two good ones; framesSent counts the single frame sent.
    ASSERT_TRUE(receiver->WaitFor([](const sim::Counters& c) { return c.badFrames == 2; }, 5000));
    const sim::Counters counters = receiver->GetCounters();
    EXPECT_EQ(counters.AcksReceived(), 2u);
    EXPECT_EQ(counters.NaksReceived(), 1u);
    EXPECT_EQ(counters.framesSent, 1u);
}

TEST_F(SimulatorTest, SendsDeviceMessagesOnRequest)
{
    ASSERT_TRUE(receiver->SendDeviceMessage(0x4123AB, 0x03));
    // 0x1000000 needs 25 bits and is refused, while 0x4123AB fits in 24.
    EXPECT_FALSE(receiver->SendDeviceMessage(0x1000000, 0x03));
    const auto frames = host->Receive(1, 5000);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x81);
    // The frame carries the key byte 0x03 first, then the serial's three bytes from the highest
    // down.
    EXPECT_EQ(std::vector<std::uint8_t>(frames[0].data, frames[0].data + frames[0].dataLen),
              (std::vector<std::uint8_t>{0x03, 0x41, 0x23, 0xAB}));
    EXPECT_TRUE(receiver->Flush(5000));
}

TEST_F(SimulatorTest, SilentReceiverAcknowledgesButNeverAnswers)
{
    // The designated initializer sets only silent; every other fault keeps its default.
    receiver->SetFaults({.silent = true});
    const auto frames = Exchange(Msg(0x05), 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x01);
    EXPECT_TRUE(host->Receive(1, 500).empty());
    EXPECT_EQ(receiver->GetCounters().repliesSent, 0u);
}

TEST_F(SimulatorTest, DelayedReplyComesAfterTheAcknowledgement)
{
    receiver->SetFaults({.delayMs = 400});
    ASSERT_TRUE(host->Send(Msg(0x05)));
    const auto ack = host->Receive(1, 5000);
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0].id, 0x01);
    // The reply cannot be there before its delay, however slow the machine.
    EXPECT_TRUE(host->Receive(1, 100).empty());
    const auto reply = host->Receive(1, 5000);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].id, 0x05);
}

TEST_F(SimulatorTest, CorruptedOrDroppedBytesNeverReachTheHostAsGoodFrames)
{
    struct Case {
        const char* name;
        sim::Faults faults;
    };
    const Case cases[] = {
        {"corrupt all", {.corrupt = 1.0}},
        {"drop all", {.drop = 1.0}},
    };
    for (const auto& c : cases) {
        receiver->SetFaults(c.faults);
        // Counters are reset for each case so the wait can look for exactly 20 frames: each of the
        // ten requests produces an acknowledgement and a reply. Only once all 20 have gone out
        // does the host check that none arrived intact.
        receiver->ResetCounters();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(host->Send(Msg(0x85)));
        ASSERT_TRUE(receiver->WaitFor([](const sim::Counters& k) { return k.framesSent == 20; }, 10000)) << c.name;
        for (const auto& frame : host->Receive(1, 300))
            ADD_FAILURE() << c.name << ": got a good frame with ID " << int(frame.id);
    }
    // With a part of the bytes corrupted some frames still get through and the
    // host rejects the others; the same seed gives the same run.
    receiver->SetFaults({.corrupt = 0.02});
    receiver->SetSeed(42);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(host->Send(Msg(0x85)));
    // Up to 40 frames are asked for within 3000 ms; at a rate of 0.02 with seed 42, at least one
    // must arrive good and at least one be rejected.
    const auto frames = host->Receive(40, 3000);
    EXPECT_GT(frames.size(), 0u);
    EXPECT_GT(host->rejected, 0);
}

TEST_F(SimulatorTest, HostCanReconnect)
{
    host.reset();
    // A fresh host end on the same port path must get the full acknowledgement-and-reply exchange.
    host = std::make_unique<HostEnd>(module, receiver->PortPath());
    ASSERT_NE(host->handle, 0) << module.Error();
    const auto frames = Exchange(Msg(0x05), 2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].id, 0x05);
}

TEST_F(SimulatorTest, StateFileFollowsTheConfigurationAndKeepsDescriptions)
{
    const std::string start = ::testing::TempDir() + "h3_sim_start.zuvo";
    const std::string state = ::testing::TempDir() + "h3_sim_state.zuvo";
    // The state file is removed first, so a file left from a previous run cannot pass for one the
    // receiver writes.
    std::remove(state.c_str());
    {
        zuvo::PlaceDescriptions descriptions{};
        // Only place 6 has a description. It travels in the start file, not in the configuration,
        // and must still appear in the state file.
        descriptions[6] = "Kitchen, back door";
        ASSERT_TRUE(sim::SaveStoredConfig(start, SampleConfig(), descriptions).Ok());
    }
    const zuvo::Status loaded = receiver->LoadConfigFile(start);
    ASSERT_TRUE(loaded.Ok()) << loaded.text;
    EXPECT_EQ(receiver->GetConfig(), SampleConfig());
    // From here on, changes to the configuration are written to this state path.
    receiver->SetStatePath(state);

    zuvo::RFMSG outputs = Msg(0x84, {0x03, 10, 20, 0x05, 1, 1, 0, 250, 250, 0, 250, 250, 0x08, 7, 8});
    ASSERT_EQ(Exchange(outputs, 1).size(), 1u);
    // The wait for at least two changes allows for the loaded file as well as this output list. An
    // empty StateError shows the save did not fail.
    ASSERT_TRUE(receiver->WaitFor([](const sim::Counters& c) { return c.configChanges >= 2; }, 5000));
    EXPECT_EQ(receiver->StateError(), "");

    sim::StoredConfig fromFile = sim::DefaultStoredConfig();
    zuvo::PlaceDescriptions descriptions{};
    // The state file is read with the same loader as the start file: it must hold the receiver's
    // current configuration and still carry place 6's description.
    const zuvo::Status stored = sim::LoadStoredConfig(state, fromFile, descriptions);
    ASSERT_TRUE(stored.Ok()) << stored.text;
    EXPECT_EQ(fromFile, receiver->GetConfig());
    EXPECT_EQ(descriptions[6], "Kitchen, back door");

    // A load from a directory that does not exist fails and names the path. With the state path
    // pointed there, the next SetConfig still counts as a change, and StateError names the
    // directory, so a failed save is reported without stopping the change.
    const zuvo::Status missing = receiver->LoadConfigFile(::testing::TempDir() + "h3_no_such_dir/x.zuvo");
    EXPECT_FALSE(missing.Ok());
    EXPECT_THAT(missing.text, HasSubstr("h3_no_such_dir"));
    receiver->SetStatePath(::testing::TempDir() + "h3_no_such_dir/state.zuvo");
    receiver->SetConfig(SampleConfig());
    ASSERT_TRUE(receiver->WaitFor([](const sim::Counters& c) { return c.configChanges >= 3; }, 5000));
    EXPECT_THAT(receiver->StateError(), HasSubstr("h3_no_such_dir"));
    std::remove(start.c_str());
    std::remove(state.c_str());
}

// A slow write of the state file holds up nothing: what is posted meanwhile
// waits, only the latest of it is written, and that write counts every
// change it covers.
TEST(SimulatorParts, StateWritesKeepOnlyTheLatestWhileOneIsUnderWay)
{
    std::mutex m;
    std::condition_variable cv;
    bool firstStarted = false;
    bool release = false;
    std::vector<int> ran;
    std::vector<unsigned> covered;
    // The callback records how many changes each finished write covered; the Status it receives is
    // ignored.
    sim::BackgroundSaver saver([&](const zuvo::Status&, unsigned changes) {
        std::lock_guard lock(m);
        covered.push_back(changes);
    });
    const auto job = [&](int n) {
        // n is captured by value because the outer lambda's parameter no longer exists when the
        // saver runs the job. A job records its number, marks that a job has started, wakes the
        // test, and then blocks until release.
        return [&, n] {
            std::unique_lock lock(m);
            ran.push_back(n);
            firstStarted = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            return zuvo::Status::Done();
        };
    };
    saver.Post(job(1));
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return firstStarted; });
    }
    // Jobs 2 and 3 are posted only after job 1 is known to be running and blocked, so both arrive
    // while a write is under way.
    saver.Post(job(2));
    saver.Post(job(3));
    {
        // release is set under the mutex, so a job testing the predicate cannot miss it;
        // notify_all then wakes every waiter.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // Flush waits for the pending write. Job 2 was replaced by job 3 and never ran, so the second
    // write covers both postings, hence 2.
    saver.Flush();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(covered, (std::vector<unsigned>{1, 2}));
}

TEST(SimulatorParts, VersionTexts)
{
    struct Case {
        const char* text;
        bool ok;
        sim::Version version;
    };
    // A version is two dot-separated pairs joined by a slash, each number 0..255. A missing part,
    // trailing text, 256, a minus sign or an empty text fails.
    const Case cases[] = {
        {"1.3/2.0", true, {1, 3, 2, 0}}, {"255.0/0.255", true, {255, 0, 0, 255}},
        {"1.3", false, {}},              {"1.3/2", false, {}},
        {"1.3/2.0x", false, {}},         {"256.0/1.1", false, {}},
        {"-1.0/1.1", false, {}},         {"", false, {}},
    };
    for (const auto& c : cases) {
        sim::Version v;
        EXPECT_EQ(sim::ParseVersion(c.text, v), c.ok) << c.text;
        // v is checked only when parsing succeeds.
        if (c.ok) {
            EXPECT_EQ(v, c.version) << c.text;
        }
    }
}

TEST(SimulatorParts, StartStopAndRestart)
{
    sim::Receiver receiver;
    // Before Start nothing can be sent; a second Start is refused; Stop may be called twice; after
    // Stop the port path is empty; and the same object starts again.
    EXPECT_FALSE(receiver.Running());
    EXPECT_FALSE(receiver.SendDeviceMessage(1, 1));
    zuvo::Status started = receiver.Start();
    ASSERT_TRUE(started.Ok()) << started.text;
    EXPECT_EQ(receiver.Start().outcome, zuvo::Outcome::Refused);
    EXPECT_THAT(receiver.PortPath(), HasSubstr("/dev/pts/"));
    receiver.Stop();
    receiver.Stop();
    EXPECT_EQ(receiver.PortPath(), "");
    started = receiver.Start();
    ASSERT_TRUE(started.Ok()) << started.text;
    EXPECT_TRUE(receiver.Running());
}

// The program, run as a child with its standard streams on pipes.
class SimProgram {
public:
    explicit SimProgram(std::vector<std::string> args)
    {
        int in[2], out[2], err[2];
        // If any pipe call fails, the object is left with no child and every descriptor at -1, so
        // the destructor does nothing.
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
            return;
        const std::string exe = BinDir() + "/zuvo-sim";
        pid_ = fork();
        if (pid_ == 0) {
            // In the child the pipe ends become descriptors 0, 1 and 2, and all six originals are
            // closed. If the input pipe's write end stayed open there, the program would never see
            // end of input.
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                close(fd);
            // argv points into args, the constructor's own copy, which lives until execv replaces
            // the process; execv needs a list that starts with the program path and ends with a
            // null pointer.
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            // _exit, so a failed exec leaves without running the test process's exit handlers or
            // flushing its copied buffers; status 127 marks the failed exec.
            _exit(127);
        }
        // The parent closes the child's ends, so end of input and end of output are seen once the
        // side that keeps its end closes it.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        stderr_ = err[0];
    }
    ~SimProgram()
    {
        // Input is closed first so the program can end on end of input. If it is still running
        // after 5 seconds it is killed and reaped, so no zombie is left.
        CloseInput();
        if (pid_ > 0 && Wait(5000) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // The output pipes are closed only after the child has been dealt with.
        for (int fd : {stdout_, stderr_})
            if (fd >= 0)
                close(fd);
    }

    std::string ReadLine(int fd, int timeoutMs)
    {
        // Polls in 20 ms steps until the deadline and reads one byte at a time, so nothing after
        // the newline is taken from the pipe and the next call still finds the next line. On
        // timeout or end of file it returns whatever it read, possibly nothing, without the
        // newline.
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 20) <= 0)
                continue;
            char c;
            if (read(fd, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line.push_back(c);
        }
        return line;
    }
    std::string ReadOutLine(int timeoutMs) { return ReadLine(stdout_, timeoutMs); }
    std::string ReadErrLine(int timeoutMs) { return ReadLine(stderr_, timeoutMs); }
    void Input(const std::string& text) { [[maybe_unused]] auto n = write(stdin_, text.data(), text.size()); }
    void CloseInput()
    {
        if (stdin_ >= 0)
            close(stdin_);
        stdin_ = -1;
    }
    void Signal(int sig) { kill(pid_, sig); }
    // Exit status, or -1 when still running after timeoutMs.
    int Wait(int timeoutMs)
    {
        // Polls waitpid without blocking every 10 ms. A process ended by a signal gives 128 plus
        // the signal number. Once the child is reaped, pid_ becomes -1, so the destructor neither
        // waits nor kills again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1, stderr_ = -1;
};

TEST(SimulatorProgram, PrintsItsPathAnswersAndEndsOnEndOfInputOrSignal)
{
    enum class End { EndOfInput, Terminate, Interrupt };
    // The same run is repeated for each of the three ways to end, and each must give exit status
    // 0.
    for (const End end : {End::EndOfInput, End::Terminate, End::Interrupt}) {
        SimProgram program({"--version", "4.2/5.1", "--seed", "3"});
        // The first line the program prints is the path of its port, which the host then opens.
        const std::string path = program.ReadOutLine(10000);
        ASSERT_THAT(path, HasSubstr("/dev/pts/"));
        Module module;
        HostEnd host(module, path);
        ASSERT_NE(host.handle, 0) << module.Error();

        ASSERT_TRUE(host.Send(Msg(0x05)));
        auto frames = host.Receive(2, 5000);
        ASSERT_EQ(frames.size(), 2u);
        // --version 4.2/5.1 comes back as 2, 4, 1, 5, the same pair swap the fixture shows for
        // SetVersion.
        EXPECT_EQ(std::vector<std::uint8_t>(frames[1].data, frames[1].data + 4),
                  (std::vector<std::uint8_t>{2, 4, 1, 5}));

        // The three lines are a valid device line, which sends one 0x81 frame, a line the program
        // cannot read, reported on stderr with its text, and a 25-bit serial, reported by its
        // number; only the one frame reaches the host.
        program.Input("device 4123AB 03\nnonsense here\ndevice 1000000 00\n");
        frames = host.Receive(1, 5000);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].id, 0x81);
        EXPECT_THAT(program.ReadErrLine(5000), HasSubstr("nonsense here"));
        EXPECT_THAT(program.ReadErrLine(5000), HasSubstr("1000000"));

        switch (end) {
        case End::EndOfInput: program.CloseInput(); break;
        case End::Terminate: program.Signal(SIGTERM); break;
        case End::Interrupt: program.Signal(SIGINT); break;
        }
        EXPECT_EQ(program.Wait(10000), 0);
    }
}

TEST(SimulatorProgram, LastDeviceLineBeforeEndOfInputStillGoesOut)
{
    SimProgram program({});
    const std::string path = program.ReadOutLine(10000);
    ASSERT_THAT(path, HasSubstr("/dev/pts/"));
    Module module;
    HostEnd host(module, path);
    ASSERT_NE(host.handle, 0) << module.Error();
    // A last line without a line end must still go out once input ends: data[1] is 0x2A, the first
    // serial byte of 2ABCDE, after the key byte 0x40.
    program.Input("device 2ABCDE 40");  // no line end
    program.CloseInput();
    const auto frames = host.Receive(1, 5000);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data[1], 0x2A);
    EXPECT_EQ(program.Wait(10000), 0);
}

TEST(SimulatorProgram, RefusesBadOptions)
{
    // Each bad option must end the program with status 2 and an error line containing "zuvo-sim:"
    // and the option. Delays are whole milliseconds up to 600000. The fault rates must be plain
    // decimals from 0 to 1, with no leading space, hex float, NaN or infinity. The seed must fit
    // in 64 unsigned bits, so 2^64 is refused, and empty paths are refused.
    for (const auto& args : {std::vector<std::string>{"--corrupt", "2"},
                                                {"--version", "x"}, {"--delay"}, {"--bogus"},
                                                {"--delay", "-5"}, {"--delay", "600001"}, {"--delay", "1.5"},
                                                {"--corrupt", "-0.1"}, {"--drop", "nan"}, {"--drop", "inf"},
                                                {"--drop", " 0.5"}, {"--drop", "0x1p-1"}, {"--seed", "-1"},
                                                {"--seed", "18446744073709551616"}, {"--version", "1.3/2.256"},
                                                {"--config", ""}, {"--state", ""}}) {
        SimProgram program(args);
        EXPECT_EQ(program.Wait(10000), 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        const std::string message = program.ReadErrLine(1000);
        EXPECT_THAT(message, HasSubstr("zuvo-sim:")) << args[0];
        EXPECT_THAT(message, HasSubstr(args[0])) << "the message names the option";
    }
    // A config file that cannot be opened ends the program with status 1 instead, and the error
    // line names the path.
    SimProgram missing({"--config", "/nonexistent/h3.zuvo"});
    EXPECT_EQ(missing.Wait(10000), 1);
    EXPECT_THAT(missing.ReadErrLine(1000), HasSubstr("/nonexistent/h3.zuvo"));
}

TEST(SimulatorProgram, TakesTheEdgesOfEachRange)
{
    // Both ends of each range are accepted: the program starts, prints its port path and ends with
    // 0 once input closes; 18446744073709551615 is 2^64 - 1.
    for (const auto& args : {std::vector<std::string>{"--delay", "0", "--corrupt", "0", "--drop", "0", "--seed", "0"},
                             {"--delay", "600000", "--corrupt", "1", "--drop", "1", "--seed", "18446744073709551615",
                              "--version", "255.255/0.0"}}) {
        SimProgram program(args);
        EXPECT_THAT(program.ReadOutLine(10000), HasSubstr("/dev/pts/")) << args[1];
        program.CloseInput();
        EXPECT_EQ(program.Wait(10000), 0) << args[1];
    }
}

// A FIFO as either file may keep open() or read() waiting for ever; SIGINT
// and SIGTERM must still end the program.
TEST(SimulatorProgram, ASignalEndsItWhileAFileKeepsItWaiting)
{
    std::string dir = ::testing::TempDir() + "zuvo-sim-fifo-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed, and afterwards
    // it names the new directory.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    for (const char* option : {"--config", "--state"}) {
        for (const int sig : {SIGTERM, SIGINT}) {
            // A fresh FIFO for each option and signal, named from the option without its leading
            // dashes and the signal number.
            const std::string fifo = dir + "/" + (option + 2) + std::to_string(sig) + ".fifo";
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            SimProgram program({option, fifo});
            // Becoming the writer once the program opens the FIFO leaves it
            // waiting in read() for bytes that never come; a program that takes
            // the FIFO as empty starts instead. Either way it is past the point
            // of holding signals for later by the time the signal goes.
            int writer = -1;
            bool started = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (writer < 0 && !started && std::chrono::steady_clock::now() < deadline) {
                // A non-blocking open for writing fails while no reader has the FIFO open, so
                // success means the program has opened it. Until then, a printed line means the
                // program started without blocking on the file.
                writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer < 0)
                    started = !program.ReadOutLine(20).empty();
            }
            program.Signal(sig);
            // However the loop ended, including at its 5-second deadline, the signal must end the
            // program within 10 seconds; Wait gives -1 only while it is still running.
            EXPECT_NE(program.Wait(10000), -1) << option << " " << strsignal(sig) << (started ? " (started)" : "");
            // The writer is closed only after the program has ended, so the program never gets end
            // of file in place of the signal.
            if (writer >= 0)
                close(writer);
            unlink(fifo.c_str());
        }
    }
    std::error_code ignored;
    // Removal errors go into ignored instead of being thrown.
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
