#include "link/CommLog.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "text/TextCodec.h"

namespace zuvo {

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsDanglingLink(const std::string& path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(fs::status(path, ec));
}

// Opens for writing without waiting: a FIFO nobody reads fails at once
// instead of hanging the program. Once open, writes block as usual.
std::FILE* OpenForWriting(const std::string& path, int flags, const char* mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace

bool CommLog::Init(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    path_ = path;
    failed_ = false;
    std::error_code ec;
    // Only a plain file of our own is deleted. A link keeps pointing where the
    // user pointed it (its file is emptied by the first line), and a device,
    // FIFO or socket is written in place: removing /dev/null as root would
    // put a plain file in its place.
    const fs::file_status status = fs::symlink_status(path_, ec);
    if (ec || status.type() != fs::file_type::regular)
        return true;
    return fs::remove(path_, ec);
}

std::string CommLog::MakeLine(const std::string& text, std::time_t now)
{
    std::tm local{};
    char stamp[32] = {};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%H:%M:%S  ", &local);
    std::string line = stamp;
    line += text;
    if (text.empty() || (text.back() != '.' && text.back() != '!'))
        line += '.';
    return line;
}

bool CommLog::Append(const std::string& line)
{
    const std::string bytes = Utf8ToAnsi(line) + "\r\n";
    std::lock_guard lock(mutex_);
    if (!file_ && !Open()) {
        failed_ = true;
        return false;
    }
    std::fseek(file_, 0, SEEK_END);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() &&
                         std::fflush(file_) == 0;
    if (!written)
        failed_ = true;
    return written;
}

bool CommLog::Open()
{
    if (path_.empty())
        return false;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            return false;
        // A stream: written as it is.
        file_ = OpenForWriting(path_, O_NOCTTY, "ab");
        return file_ != nullptr;
    }
    if (IsDanglingLink(path_))
        return false;
    file_ = std::fopen(path_.c_str(), "w+b");
    return file_ != nullptr;
}

void CommLog::Close()
{
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool CommLog::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

void CommLog::Clear()
{
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    if (path_.empty() || access(path_.c_str(), R_OK | W_OK) != 0)
        return;
    // As at the start: a plain file goes, a link's file is emptied, a stream is left alone.
    const fs::file_status status = fs::symlink_status(path_, ec);
    if (status.type() == fs::file_type::regular)
        std::remove(path_.c_str());
    else if (status.type() == fs::file_type::symlink && fs::is_regular_file(path_, ec))
        if (::truncate(path_.c_str(), 0) != 0) {
            // Best effort, as for the file itself: the next line empties it anyway.
        }
}

bool CommLog::CopyTo(const std::string& dest, std::string* error)
{
    std::FILE* out = OpenForWriting(dest, O_CREAT | O_TRUNC, "wb");
    if (!out) {
        if (error)
            *error = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    bool ok = true;
    {
        std::lock_guard lock(mutex_);
        // With the file closed (nothing logged since it was last closed) the
        // lines left at its path are copied instead.
        std::FILE* in = file_;
        if (!in && IsRegularFile(path_))
            in = std::fopen(path_.c_str(), "rb");
        if (in) {
            std::rewind(in);
            char chunk[8192];
            std::size_t n = 0;
            while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
                if (std::fwrite(chunk, 1, n, out) != n) {
                    ok = false;
                    break;
                }
            }
            if (in == file_)
                std::fseek(file_, 0, SEEK_END);
            else
                std::fclose(in);
        }
    }
    if (std::fclose(out) != 0)
        ok = false;
    if (!ok && error)
        *error = "cannot write " + dest;
    return ok;
}

std::vector<std::string> CommLog::ReadLines() const
{
    std::vector<std::string> lines;
    std::string bytes;
    {
        std::lock_guard lock(mutex_);
        if (file_)
            std::fflush(file_);
        // A stream has no lines to read back (and a FIFO would block).
        std::FILE* in = IsRegularFile(path_) ? std::fopen(path_.c_str(), "rb") : nullptr;
        if (!in)
            return lines;
        char chunk[8192];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            bytes.append(chunk, n);
        std::fclose(in);
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = bytes.size();
        std::size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines.push_back(AnsiToUtf8(std::string_view(bytes).substr(start, stop - start)));
        start = last ? end : end + 1;
    }
    return lines;
}

std::string CommLog::DefaultPath(const std::string& programName)
{
    fs::path base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        std::string homeDir = home && *home ? home : "";
        if (homeDir.empty()) {
            if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
                homeDir = pw->pw_dir;
        }
        base = fs::path(homeDir.empty() ? "/tmp" : homeDir) / ".local" / "state";
    }
    const fs::path dir = base / programName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return (dir / (programName + ".log")).string();
}

}  // namespace zuvo
