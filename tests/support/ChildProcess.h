// Code run in a forked child of the test, optionally as an ordinary user:
// permissions and locks of other users cannot be tried as root in-process.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zuvo::test {

// The user the tests drop to when they run as root.
constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;

// Runs fn in a forked child (as kOrdinaryUid when the test runs as root and
// ordinaryUser is set) and returns the text it produced.
template <typename Fn>
std::string InChildProcess(Fn fn, bool ordinaryUser = false)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        close(pipeFds[0]);
        std::string result;
        if (ordinaryUser && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kOrdinaryGid) != 0 || setuid(kOrdinaryUid) != 0))
            result = "cannot become an ordinary user";
        else
            result = fn();
        [[maybe_unused]] auto n = write(pipeFds[1], result.data(), result.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return text;
}

}  // namespace zuvo::test
