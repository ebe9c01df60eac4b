/*
 * Runs the checks a session makes before the line is touched: bounded numbers from arguments and
 * the environment, network port names, whether a log path can be written, and a --log that names a
 * file the command reads or writes. Each failure is thrown as UsageError or FileError rather than
 * returned, so callers let it pass up to main.
 */
#include "cli/Session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "config/FileAccess.h"
#include "linkport/PortName.h"

namespace zuvo::cli {

int ParseInt(const std::string& text, const char* what, int low, int high)
{
    char* end = nullptr;
    // errno is cleared first so that an out-of-range value is told apart from a stale error. For
    // example, "12x" stops at 'x' and is refused, and "" is refused although strtol returns 0 for
    // it.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw UsageError{std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\""};
    return static_cast<int>(value);
}

LineSchedule ScheduleFromEnvironment()
{
    const char* factor = std::getenv("ZUVO_ANSWER_WAIT");
    // When the variable is unset or empty, the default schedule is used. When it is "3", 3 is
    // passed to WithLongerAnswerWaits, and "0" or "25" throws UsageError.
    if (!factor || !*factor)
        return {};
    return WithLongerAnswerWaits({}, ParseInt(factor, "ZUVO_ANSWER_WAIT", 1, 20));
}

void CheckPortName(const std::string& port)
{
    std::string error;
    // Only names that IsNetworkPort accepts are parsed; any other name, such as a device path,
    // passes unchecked here.
    if (linkport::IsNetworkPort(port) && !linkport::ParseNetworkPort(port, error))
        throw UsageError{error};
}

void CheckLogPath(const std::string& path)
{
    const TargetCheck target = ClassifyWriteTarget(path);
    switch (target.target) {
    case WriteTarget::Refused:
        throw FileError{"cannot write the log file " + target.text};
    case WriteTarget::Stream:
        // Written in place. Not opened here: a FIFO's reader would take our
        // close for the end; one that nobody reads fails with the first line.
        break;
    case WriteTarget::Missing:
    case WriteTarget::Regular: {
        // With O_APPEND a missing file is created with mode 0600 and an existing file keeps its
        // contents, so this test of writability writes nothing.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            throw FileError{"cannot write the log file " + path + ": " + std::strerror(errno)};
        close(fd);
        break;
    }
    }
}

bool SameFile(const std::string& a, const std::string& b, int dashFd)
{
    struct stat sa {}, sb {};
    // "-" has no path to stat, so it is checked through the descriptor dashFd.
    const bool haveA = a == "-" ? ::fstat(dashFd, &sa) == 0 : ::stat(a.c_str(), &sa) == 0;
    const bool haveB = ::stat(b.c_str(), &sb) == 0;
    if (haveA && haveB)
        // A terminal or /dev/null shared by both is no file to lose.
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
    // When only one of the two exists, they cannot be the same file; a "-" that could not be
    // checked has no path to compare.
    if (haveA != haveB || a == "-")
        return false;
    // Neither exists yet, so the paths are compared after weakly_canonical resolves "." and "..";
    // for example, "out/../log.txt" and "log.txt" compare equal.
    std::error_code ec;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

void CheckLogIsNoFileOfTheCommand(const Args& args)
{
    const auto log = args.values.find("--log");
    if (log == args.values.end())
        return;
    std::vector<std::pair<std::string, int>> files;  // with the descriptor "-" stands for
    // For diff the word "receiver" stands for the connected receiver, not a file, so it is left
    // out; any other positional is paired with standard input for "-".
    if (args.command == "write" || args.command == "show" || args.command == "diff" || args.command == "site")
        for (const std::string& file : args.positional)
            if (file != "receiver" || args.command != "diff")
                files.emplace_back(file, STDIN_FILENO);
    // --out is paired with standard output, so "--out -" is compared through whatever stdout is.
    if (const auto out = args.values.find("--out"); out != args.values.end())
        files.emplace_back(out->second, STDOUT_FILENO);
    for (const auto& [file, dashFd] : files)
        if (SameFile(file, log->second, dashFd))
            throw FileError{"--log " + log->second + " names the file " +
                            (dashFd == STDIN_FILENO ? "the command reads" : "the command writes") +
                            ": the log would destroy it"};
}

}  // namespace zuvo::cli
