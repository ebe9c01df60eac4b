#include "config/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zuvo {

namespace {

bool Fail(std::string* error, const std::string& path, const std::string& reason)
{
    if (error)
        *error = path + ": " + reason;
    return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, std::size_t maxBytes)
{
    bytes.clear();
    // Non-blocking open: a FIFO without a writer would otherwise hold the
    // open for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Fail(error, path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(error, path, std::strerror(err));
    }
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return Fail(error, path, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a file or a pipe");
    }
    if (regular && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return Fail(error, path, "larger than " + std::to_string(maxBytes >> 20) + " MiB");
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
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            bytes.clear();
            return Fail(error, path, std::strerror(err));
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            bytes.clear();
            return Fail(error, path, "larger than " + std::to_string(maxBytes >> 20) + " MiB");
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

WriteTarget ClassifyWriteTarget(const std::string& path, std::string* error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            return WriteTarget::Regular;
        if (S_ISDIR(st.st_mode)) {
            Fail(error, path, std::strerror(EISDIR));
            return WriteTarget::Refused;
        }
        return WriteTarget::Stream;
    }
    const int err = errno;
    if (err == ENOENT) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // Creating the file a dangling link names would write somewhere
            // the user never named.
            Fail(error, path, "a symbolic link to nothing");
            return WriteTarget::Refused;
        }
        return WriteTarget::Missing;
    }
    Fail(error, path, std::strerror(err));
    return WriteTarget::Refused;
}

}  // namespace zuvo
