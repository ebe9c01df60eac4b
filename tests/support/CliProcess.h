// The programs run as a script runs them: zuvo-cli with its arguments and
// exit status, zuvo-sim as a process whose first line names its terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace zuvo::test {

namespace fs = std::filesystem;

inline fs::path BinDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

struct SpawnOptions {
    std::string stdoutPath;   // where standard output goes instead of a pipe (child.out is then -1)
    std::vector<int> closed;  // standard descriptors the child starts without
    std::string cwd;          // the child's working folder
};

inline Child Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {})
{
    const std::string& stdoutPath = options.stdoutPath;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (stdoutPath.empty())
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (const int fd : options.closed)
        posix_spawn_file_actions_addclose(&actions, fd);
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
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
    if (!stdoutPath.empty()) {
        close(out[0]);
        child.out = -1;
    }
    child.err = err[0];
    return child;
}

// Reads a whole pipe, bounded in time so a stuck child fails the test instead of hanging it.
inline std::string ReadAll(int fd, int timeoutMs)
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

// Waits until the file holds text (a log line written and flushed): what a
// test waits for instead of a guess at how long a step takes.
inline bool WaitForText(const std::string& path, const std::string& text, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        if (s.str().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline std::string ReadLine(int fd, int timeoutMs)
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

struct RunOptions {
    std::string input;       // given on standard input through a pipe
    std::string stdoutPath;  // standard output opened from this path instead of a pipe
    int timeoutMs = 60000;
    std::vector<int> closed;  // standard descriptors the program starts without
    std::string cwd;          // its working folder
};

inline RunOptions Input(std::string text)
{
    RunOptions options;
    options.input = std::move(text);
    return options;
}

inline RunOptions Timeout(int ms)
{
    RunOptions options;
    options.timeoutMs = ms;
    return options;
}

inline RunOptions StdoutTo(std::string path)
{
    RunOptions options;
    options.stdoutPath = std::move(path);
    return options;
}

// The programs' waits for the receiver's answers, three times as long: a
// terminal's bytes can stay in the kernel for most of a second while the
// machine is busy, and no test here is about those waits. A test that is
// sets the variable itself.
inline void LeaveRoomForAnswers()
{
    setenv("ZUVO_ANSWER_WAIT", "3", 0);
}

inline Child StartCli(const std::vector<std::string>& args, const RunOptions& options = {})
{
    LeaveRoomForAnswers();
    std::vector<std::string> argv{(BinDir() / "zuvo-cli").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, {options.stdoutPath, options.closed, options.cwd});
}

// Collects a started run's output and its exit status (-1: it did not exit
// by itself, or was killed by a signal).
inline Result FinishCli(Child child, const RunOptions& options = {})
{
    Result result;
    std::thread feeder([&] {
        if (!options.input.empty() && write(child.in, options.input.data(), options.input.size()) < 0)
            result.err = "cannot feed the input";
        close(child.in);
    });
    std::thread errReader([&] { result.err += ReadAll(child.err, options.timeoutMs); });
    if (child.out >= 0)
        result.out = ReadAll(child.out, options.timeoutMs);
    errReader.join();
    feeder.join();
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
    if (child.out >= 0)
        close(child.out);
    close(child.err);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline Result RunCli(const std::vector<std::string>& args, const RunOptions& options = {})
{
    return FinishCli(StartCli(args, options), options);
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
    // The next line of its output after the terminal's path.
    std::string NextLine(int timeoutMs = 10000) { return ReadLine(child_.out, timeoutMs); }
    // Ends it at once, as a receiver that loses power would.
    void Kill() { kill(child_.pid, SIGKILL); }
    void Command(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(write(child_.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

private:
    Child child_;
    std::string port_;
};

}  // namespace zuvo::test
