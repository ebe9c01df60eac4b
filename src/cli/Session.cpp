#include "cli/Session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/FileAccess.h"

namespace zuvo::cli {

namespace {
bool gLogFailed = false;
}  // namespace

void NoteLogFailed()
{
    gLogFailed = true;
}

bool LogFailed()
{
    return gLogFailed;
}

int ParseInt(const std::string& text, const char* what, int low, int high)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw UsageError{std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\""};
    return static_cast<int>(value);
}

void CheckLogPath(const std::string& path)
{
    std::string error;
    switch (ClassifyWriteTarget(path, &error)) {
    case WriteTarget::Refused:
        throw FileError{"cannot write the log file " + error};
    case WriteTarget::Stream:
        // Written in place. Not opened here: a FIFO's reader would take our
        // close for the end; one that nobody reads fails with the first line.
        break;
    case WriteTarget::Missing:
    case WriteTarget::Regular: {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            throw FileError{"cannot write the log file " + path + ": " + std::strerror(errno)};
        close(fd);
        break;
    }
    }
}

}  // namespace zuvo::cli
