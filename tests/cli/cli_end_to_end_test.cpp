// zuvo-cli driven as a script would, against the zuvo-sim program over a
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path BinDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

Child Spawn(const std::vector<std::string>& argv)
{
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    child.in = in[1];
    child.out = out[0];
    child.err = err[0];
    return child;
}

// Reads a whole pipe, bounded in time so a stuck child fails the test instead of hanging it.
std::string ReadAll(int fd, int timeoutMs)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::string ReadLine(int fd, int timeoutMs)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char c;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    return line;
}

struct Result {
    int status = -1;
    std::string out, err;
};

Result RunCli(const std::vector<std::string>& args, int timeoutMs = 60000)
{
    std::vector<std::string> argv{(BinDir() / "zuvo-cli").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child = Spawn(argv);
    close(child.in);
    Result result;
    std::thread errReader([&] { result.err = ReadAll(child.err, timeoutMs); });
    result.out = ReadAll(child.out, timeoutMs);
    errReader.join();
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(child.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    close(child.out);
    close(child.err);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A zuvo-sim program; its first line of output names its terminal.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> options)
    {
        std::vector<std::string> argv{(BinDir() / "zuvo-sim").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        child_ = Spawn(argv);
        port_ = ReadLine(child_.out, 10000);
    }
    ~SimProcess()
    {
        close(child_.in);  // end of input ends it
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(child_.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(child_.pid, SIGKILL);
                waitpid(child_.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(child_.out);
        close(child_.err);
    }
    const std::string& Port() const { return port_; }
    void Command(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(write(child_.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

private:
    Child child_;
    std::string port_;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("zuvo-cli-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void WriteFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

const char* const kConfig =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n"
    "R3=0,Toggle,12 sec,250 min\r\n";

TEST_F(CliTest, ReadWritesWhatTheReceiverHolds)
{
    WriteFile("start.zuvo", kConfig);
    SimProcess sim({"--config", Path("start.zuvo")});
    ASSERT_FALSE(sim.Port().empty());

    const Result read = RunCli({"read", "--port", sim.Port(), "--out", Path("read.zuvo")});
    ASSERT_EQ(read.status, 0) << read.err;
    const Result show = RunCli({"show", Path("read.zuvo"), "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find(R"(["001","4A12F0","1","0","1","0","0","0","0","1"])"), std::string::npos);
    EXPECT_NE(show.out.find(R"(["002","612A4F.2","1","0","0","0","1","0","0","0"])"), std::string::npos);
    EXPECT_NE(show.out.find(R"(["003","000000","0","1","0","0","0","0","0","0"])"), std::string::npos);
    EXPECT_NE(show.out.find(R"(["Relay Mode","Open/Close","Not Active","Toggle","Not Active","Not Active"])"),
              std::string::npos);
    EXPECT_NE(show.out.find(R"(["Momentary Time","5 sec","250 sec","12 sec","250 sec","250 sec"])"),
              std::string::npos);

    // Without --out the same file goes to standard output.
    const Result toStdout = RunCli({"read", "--port", sim.Port()});
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, ReadFile("read.zuvo"));
}

TEST_F(CliTest, WriteStoresTheFileInTheReceiver)
{
    WriteFile("new.zuvo", std::string(kConfig) + "[Device Descriptions]\r\n001=Kitchen\r\n");
    SimProcess sim({"--state", Path("state.zuvo")});
    const Result write = RunCli({"write", "--port", sim.Port(), Path("new.zuvo")});
    ASSERT_EQ(write.status, 0) << write.err;

    const Result fromReceiver = RunCli({"show", Path("state.zuvo"), "--json"});
    ASSERT_EQ(fromReceiver.status, 0) << fromReceiver.err;
    // What the receiver stores reads back as the file's tables; an empty place
    // comes back with "None" marked, as every read-out shows it.
    for (const char* row : {R"(["001","4A12F0","1","0","1","0","0","0","0","1"])",
                            R"(["002","612A4F.2","1","0","0","0","1","0","0","0"])",
                            R"(["180","000000","0","1","0","0","0","0","0","0"])",
                            R"(["Normally Open","1","0","0","0","0"])",
                            R"(["Relay Mode","Open/Close","Not Active","Toggle","Not Active","Not Active"])",
                            R"(["Momentary Time","5 sec","250 sec","12 sec","250 sec","250 sec"])",
                            R"(["Supervision Time","60 min","250 min","250 min","250 min","250 min"])"})
        EXPECT_NE(fromReceiver.out.find(row), std::string::npos) << row;
    const Result fromFile = RunCli({"show", Path("new.zuvo"), "--json"});
    EXPECT_NE(fromFile.out.find(R"("1": "Kitchen")"), std::string::npos);
}

TEST_F(CliTest, LearnTakesTheNextDeviceAndSendsTheCompactedTable)
{
    WriteFile("start.zuvo", kConfig);
    SimProcess sim({"--config", Path("start.zuvo"), "--state", Path("state.zuvo")});
    std::atomic<bool> done{false};
    // Device messages before learning starts change nothing, so keep sending.
    std::thread radio([&] {
        while (!done) {
            sim.Command("device 31ABCD 03");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const Result learn = RunCli({"learn", "--port", sim.Port(), "--place", "9", "--timeout", "30", "--out",
                              Path("learned.zuvo")});
    done = true;
    radio.join();
    ASSERT_EQ(learn.status, 0) << learn.err;
    // Places 1 and 2 hold devices, so place 9 moves up to 3.
    EXPECT_EQ(learn.out, "learned 31ABCD at place 3\n");
    const Result show = RunCli({"show", Path("state.zuvo"), "--json"});
    EXPECT_NE(show.out.find(R"(["003","31ABCD","1","1","0","0","0","0","0","0"])"), std::string::npos);
    EXPECT_NE(ReadFile("learned.zuvo").find("003=31ABCD,1,"), std::string::npos);
}

TEST_F(CliTest, ExitStatusTellsWhatWentWrong)
{
    WriteFile("good.zuvo", kConfig);
    const Result missingPort = RunCli({"read", "--port", Path("no-such-port")});
    EXPECT_EQ(missingPort.status, 1);
    EXPECT_NE(missingPort.err.find("no-such-port"), std::string::npos) << missingPort.err;

    {
        SimProcess silent({"--silent"});
        const Result noAnswer = RunCli({"read", "--port", silent.Port()});
        EXPECT_EQ(noAnswer.status, 1);
        EXPECT_NE(noAnswer.err.find("Communication problem!"), std::string::npos) << noAnswer.err;
    }

    EXPECT_EQ(RunCli({"show", Path("missing.zuvo")}).status, 2);
    EXPECT_EQ(RunCli({"write", "--port", "ttyS0", Path("missing.zuvo")}).status, 2);
    EXPECT_EQ(RunCli({"show", dir_.string()}).status, 2);
    EXPECT_EQ(RunCli({"learn", "--port", "ttyS0", "--place", "181"}).status, 2);
    EXPECT_EQ(RunCli({"read"}).status, 2);
    EXPECT_EQ(RunCli({"frobnicate"}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--log", Path("no-folder/comm.log")}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--out", Path("no-folder/x.zuvo")}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--out", ""}).status, 2);
    EXPECT_EQ(RunCli({"read", "--simulate", "--out="}).status, 2);

    // A file with no device or output line would empty the receiver: refused before connecting.
    WriteFile("notes.txt", "[Shopping]\r\nmilk=2\r\n");
    const Result notConfig = RunCli({"write", "--port", Path("no-such-port"), Path("notes.txt")});
    EXPECT_EQ(notConfig.status, 2);
    EXPECT_NE(notConfig.err.find("is not a configuration file"), std::string::npos) << notConfig.err;

    const Result noCommand = RunCli({});
    EXPECT_EQ(noCommand.status, 2);
    EXPECT_TRUE(noCommand.out.empty());
    EXPECT_EQ(std::count(noCommand.err.begin(), noCommand.err.end(), '\n'), 1) << noCommand.err;

    const Result help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("monitor --port PORT"), std::string::npos);
}

}  // namespace
