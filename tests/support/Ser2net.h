// A real serial device server on the loopback address in front of a
// terminal: ser2net in the foreground, its configuration in a scratch folder,
// serving the terminal as raw TCP or as Telnet with the com-port option.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"

extern char** environ;

namespace zuvo::test {

// A TCP port of 127.0.0.1 that nothing listens on when asked (the system's
// next free one, so it stays free for a while).
inline int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// True once something listens on 127.0.0.1:port, seen in the kernel's table
// rather than by connecting (a server counts a connection as a client).
inline bool Listening(int port)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        if (address == local && state == "0A")
            return true;
    }
    return false;
}

class Ser2net {
public:
    enum class Mode { Raw, Rfc2217 };
    static constexpr const char* kProgram = "/usr/sbin/ser2net";
    // A test's parameter reads as its name, not as its bytes.
    friend void PrintTo(Mode mode, std::ostream* out) { *out << (mode == Mode::Raw ? "raw" : "RFC 2217"); }

    Ser2net(const std::string& terminal, Mode mode) : mode_(mode)
    {
        if (access(kProgram, X_OK) != 0) {
            error_ = std::string(kProgram) + " is not installed (scripts/setup.sh installs it)";
            return;
        }
        // The free port may be taken between asking and binding: try again.
        for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt)
            Start(terminal);
    }
    ~Ser2net() { Stop(SIGTERM); }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    bool Ok() const { return pid_ > 0; }
    // Why it did not start, with what it said.
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    std::string Url() const
    {
        return std::string(mode_ == Mode::Raw ? "tcp" : "rfc2217") + "://127.0.0.1:" + std::to_string(port_);
    }
    // Ends it at once, as a server that loses power does.
    void Kill() { Stop(SIGKILL); }

private:
    void Start(const std::string& terminal)
    {
        port_ = FreePort();
        const std::string config = dir_.File("ser2net.yaml");
        std::ofstream(config) << "connection: &line\n"
                              << "  accepter: " << (mode_ == Mode::Raw ? "tcp" : "telnet(rfc2217),tcp")
                              << ",127.0.0.1," << port_ << "\n"
                              << "  connector: serialdev," << terminal << ",115200n81,local\n";
        // -n: in the foreground; -u: no lock files in the system's lock folder.
        const std::vector<std::string> argv = {kProgram, "-n", "-u", "-c", config, "-P", dir_.File("ser2net.pid")};
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, dir_.File("ser2net.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, kProgram, &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            error_ = "cannot start ser2net";
            return;
        }
        pid_ = pid;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Listening(port_)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > limit) {
                Stop(SIGKILL);
                std::ifstream out(dir_.File("ser2net.out"));
                std::stringstream said;
                said << out.rdbuf();
                error_ = "ser2net did not listen on port " + std::to_string(port_) + ": " + said.str();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void Stop(int signal)
    {
        if (pid_ <= 0)
            return;
        kill(pid_, signal);
        int status = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }

    Mode mode_;
    ScratchDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace zuvo::test
