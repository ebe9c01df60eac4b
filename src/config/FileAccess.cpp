/*
 * Reads a file the user names, or checks where a write to a path would land, and reports every
 * refusal as a Failed status of the form "<path>: <reason>". ReadWholeFile opens without blocking
 * and checks the kind and size of what was opened. It then switches to blocking reads and collects
 * the bytes under a cap, leaving bytes empty on any failure. ClassifyWriteTarget follows links
 * with stat, and uses lstat only when nothing exists, to tell a missing file from a dangling link.
 */
#include "config/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zuvo {

namespace {

Status Fail(const std::string& path, const std::string& reason)
{
    return Status::Failed(path + ": " + reason);
}

}  // namespace

Status ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes)
{
    bytes.clear();
    // Non-blocking open: a FIFO without a writer would otherwise hold the
    // open for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(path, std::strerror(errno));
    struct stat st {};
    // fstat on the open descriptor, not stat on the path, so the checks apply to exactly what will
    // be read.
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(path, std::strerror(err));
    }
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return Fail(path, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a file or a pipe");
    }
    // Only a regular file has a useful size here; the loop below repeats the check for pipes and
    // for files that grow while they are read.
    if (regular && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        // The shift rounds down to whole MiB: with the default cap, 16u << 20, the message says
        // 16.
        return Fail(path, "larger than " + std::to_string(maxBytes >> 20) + " MiB");
    }
    // A pipe with a writer is read to its end like any program would;
    // blocking reads from here on (a FIFO without writers reads as ended).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (regular)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupting the read is retried; any other error clears bytes, so a
            // failure never hands back partial data.
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            bytes.clear();
            return Fail(path, std::strerror(err));
        }
        if (n == 0)
            break;
        // Checked before appending, so bytes never holds more than maxBytes.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            bytes.clear();
            return Fail(path, "larger than " + std::to_string(maxBytes >> 20) + " MiB");
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Status::Done();
}

TargetCheck ClassifyWriteTarget(const std::string& path)
{
    const auto refused = [&path](const std::string& reason) {
        TargetCheck check;
        // Fail's Status is assigned into the TargetCheck's base part; target is set separately.
        static_cast<Status&>(check) = Fail(path, reason);
        check.target = WriteTarget::Refused;
        return check;
    };
    const auto found = [](WriteTarget target) {
        TargetCheck check;
        check.target = target;
        return check;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            return found(WriteTarget::Regular);
        if (S_ISDIR(st.st_mode))
            return refused(std::strerror(EISDIR));
        return found(WriteTarget::Stream);
    }
    // errno is saved before lstat can overwrite it.
    const int err = errno;
    if (err == ENOENT) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // Creating the file a dangling link names would write somewhere
            // the user never named.
            return refused("a symbolic link to nothing");
        }
        return found(WriteTarget::Missing);
    }
    // Any other stat error refuses with its own message, for example a loop of links that stat
    // cannot resolve.
    return refused(std::strerror(err));
}

}  // namespace zuvo
