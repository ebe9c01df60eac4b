// A throwaway PostgreSQL cluster: initdb and pg_ctl of the installed server,
// listening only on a Unix socket in a scratch folder. The server refuses to
// run as root, so under root it runs as nobody. A watchdog stops it and
// removes the folder when the test program ends, however it ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The process environment, passed to posix_spawn so the spawned tools get this process's
// variables.
extern char** environ;

namespace zuvo::test {

class PostgresCluster {
public:
    PostgresCluster()
    {
        bin_ = ServerBin();
        if (bin_.empty()) {
            reason_ = "no PostgreSQL server installed (/usr/lib/postgresql/*/bin/initdb)";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-pg-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            reason_ = "cannot make a scratch folder";
            return;
        }
        dir_ = pattern;
        // Under root the tools run as uid and gid 65534 (see AsOwner), so the folder they write
        // into must belong to that user.
        if (geteuid() == 0 && chown(dir_.c_str(), 65534, 65534) != 0) {
            reason_ = "cannot hand the scratch folder to nobody";
            return;
        }
        // Started before initdb, so from here on the folder and any server are cleaned up however
        // the program ends.
        StartWatchdog();
        // Trust authentication for user zuvo means connections need no password; --no-sync skips
        // flushing to disk.
        if (Run({bin_ + "/initdb", "-D", Data(), "-A", "trust", "-U", "zuvo", "-E", "UTF8", "--locale=C",
                 "--no-sync"}) != 0) {
            reason_ = "initdb failed: " + Log();
            return;
        }
        if (!Start())
            reason_ = "the server did not start: " + Log();
    }
    ~PostgresCluster()
    {
        Stop();
        if (watchdog_ > 0) {
            // The watchdog's read then ends; it runs pg_ctl stop, which finds nothing left after
            // Stop(), and deletes the folder, and waitpid keeps the destructor from returning
            // before that is done.
            close(watchdogPipe_);  // the watchdog removes the folder
            int status = 0;
            waitpid(watchdog_, &status, 0);
        } else if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Why the cluster is not there ("" when it runs).
    const std::string& Reason() const { return reason_; }
    bool Running() const { return running_; }

    bool Start()
    {
        // pg_ctl waits up to 60 s for the server to be ready; through -o the server puts its
        // socket in the scratch folder, opens no TCP port because listen_addresses is empty, and
        // runs with fsync off (-F).
        running_ = Run({bin_ + "/pg_ctl", "-D", Data(), "-l", dir_ + "/server.log", "-w", "-t", "60", "-o",
                        "-k " + dir_ + " -c listen_addresses= -F", "start"}) == 0;
        return running_;
    }
    void Stop()
    {
        // Immediate mode skips a clean shutdown; running_ is cleared even if pg_ctl fails.
        if (running_)
            Run({bin_ + "/pg_ctl", "-D", Data(), "-w", "-m", "immediate", "stop"});
        running_ = false;
    }

    // Stops or resumes the server and its backends, as a server that hangs.
    void Pause(bool paused) const
    {
        std::ifstream file(Data() + "/postmaster.pid");
        pid_t server = 0;
        file >> server;
        // A missing or unreadable postmaster.pid leaves server at 0, and nothing is signalled.
        if (server <= 0)
            return;
        const int signal = paused ? SIGSTOP : SIGCONT;
        kill(server, signal);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            // A stat line reads "pid (name) state ppid ...", and the name may hold spaces or
            // parentheses, so parsing starts two characters past the last ')'. For "4321
            // (postgres: zuvo) S 4300 ...", parent is 4300, so 4321 is signalled when the server
            // is 4300. Entries that are not processes have no stat and are skipped.
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == server)
                kill(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())), signal);
        }
    }

    // A database of its own for each caller, so cases do not see each other's sites.
    std::string NewDatabase(const std::string& name)
    {
        if (Run({bin_ + "/createdb", "-h", dir_, "-U", "zuvo", name}) != 0)
            return {};
        return Url(name);
    }
    std::string Url(const std::string& database, const std::string& password = {}) const
    {
        return "postgresql://zuvo" + (password.empty() ? "" : ":" + password) + "@/" + database + "?host=" + dir_;
    }

private:
    static std::string ServerBin()
    {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin/initdb"))
                found.push_back((entry.path() / "bin").string());
        // Names sort as text and the last wins: with 15 and 16 installed, 16/bin is used. No match
        // gives an empty string.
        std::sort(found.begin(), found.end());
        return found.empty() ? std::string() : found.back();
    }

    std::string Data() const { return dir_ + "/data"; }

    std::string Log() const
    {
        std::stringstream text;
        text << std::ifstream(dir_ + "/run.log").rdbuf() << std::ifstream(dir_ + "/server.log").rdbuf();
        return text.str();
    }

    // As the unprivileged user under root; output to the folder's run.log.
    std::vector<std::string> AsOwner(std::vector<std::string> argv) const
    {
        // With the setpriv prefix, args[0] is still an absolute path, which posix_spawn needs
        // because it does not search PATH.
        if (geteuid() == 0)
            argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        return argv;
    }

    int Run(const std::vector<std::string>& command) const
    {
        const std::vector<std::string> argv = AsOwner(command);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is /dev/null; standard output is appended to run.log and standard error
        // joins it, so Log() shows every command's output in order.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/run.log").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0666);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // A command running as uid 65534 then starts in a folder it can enter.
        posix_spawn_file_actions_addchdir_np(&actions, "/");
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // -1 when the command could not be spawned or did not exit normally; otherwise its exit
        // status, 0 meaning success.
        if (spawned != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A shell that waits for the end of a pipe only this process holds, then
    // stops the server and removes the folder.
    void StartWatchdog()
    {
        int fds[2];
        // Close-on-exec keeps the write end out of every spawned tool and server; only the read
        // end, copied onto the shell's standard input, reaches the child.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::string stop;
        for (const std::string& a : AsOwner({bin_ + "/pg_ctl", "-D", Data(), "-m", "immediate", "stop"}))
            stop += "'" + a + "' ";
        // Arguments are single-quoted for the shell. read returns at end of file, which comes when
        // this process closes the write end or exits.
        const std::string script = "read _; " + stop + ">/dev/null 2>&1; rm -rf '" + dir_ + "'";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&watchdog_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            watchdog_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        watchdogPipe_ = fds[1];
    }

    std::string bin_, dir_, reason_;
    bool running_ = false;
    // -1 when no watchdog runs, else the shell's process id.
    pid_t watchdog_ = -1;
    int watchdogPipe_ = -1;
};

}  // namespace zuvo::test
