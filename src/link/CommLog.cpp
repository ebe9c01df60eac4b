#include "link/CommLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "os/UserFolders.h"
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

// Runs at once that may each write a log of their own beside the first.
constexpr int kMaxRuns = 64;

// "zuvo-cli.log" -> "zuvo-cli-2.log"
std::string Numbered(const std::string& path, int n)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    const std::size_t at = hasExtension ? dot : path.size();
    return path.substr(0, at) + "-" + std::to_string(n) + path.substr(at);
}

// Another run holds the file at path open for its log.
bool LockedByAnother(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also gives back a lock just taken
    return locked;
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
    actual_ = path;
    failed_ = false;
    std::error_code ec;
    // Only a plain file of our own is deleted. A link keeps pointing where the
    // user pointed it (its file is emptied by the first line), and a device,
    // FIFO or socket is written in place: removing /dev/null as root would
    // put a plain file in its place. A file another run is writing is its
    // own: this run writes another one.
    kept_.clear();
    const fs::file_status status = fs::symlink_status(path_, ec);
    const bool ownFile = status.type() == fs::file_type::regular || status.type() == fs::file_type::not_found;
    // A marker nobody holds was left by a session that did not end cleanly.
    const std::string marker = SessionMarker(path_);
    const bool leftBehind = ownFile && ::access(marker.c_str(), F_OK) == 0 && !LockedByAnother(marker);
    if (ownFile && marker != marker_) {
        EndSessionLocked();
        TakeMarker(marker);
    }
    if (ec || status.type() != fs::file_type::regular || LockedByAnother(path_))
        return true;
    if (leftBehind) {
        // Its lines are what tells why it ended: kept beside the new log.
        const std::string kept = path_ + ".1";
        if (std::rename(path_.c_str(), kept.c_str()) == 0) {
            kept_ = kept;
            return true;
        }
    }
    return fs::remove(path_, ec);
}

std::string CommLog::SessionMarker(const std::string& path)
{
    return path + ".running";
}

void CommLog::TakeMarker(const std::string& marker)
{
    const int fd = ::open(marker.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;  // without a marker a crash goes unnoticed; the log itself works
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);  // another run's session
        return;
    }
    markerFd_ = fd;
    marker_ = marker;
}

void CommLog::EndSession()
{
    std::lock_guard lock(mutex_);
    EndSessionLocked();
}

void CommLog::EndSessionLocked()
{
    if (markerFd_ < 0)
        return;
    ::unlink(marker_.c_str());
    ::close(markerFd_);
    markerFd_ = -1;
    marker_.clear();
}

std::string CommLog::KeptPath() const
{
    std::lock_guard lock(mutex_);
    return kept_;
}

std::string CommLog::Path() const
{
    std::lock_guard lock(mutex_);
    return actual_;
}

Status CommLog::OpenNow()
{
    std::lock_guard lock(mutex_);
    return file_ ? Status::Done() : Open();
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
    Push(line);
    return Write();
}

void CommLog::Push(const std::string& line)
{
    std::string bytes = Utf8ToAnsi(line) + "\r\n";
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(bytes));
}

bool CommLog::Write()
{
    // Taken under the file's lock: lines go out in the order they were handed over.
    std::lock_guard lock(mutex_);
    std::deque<std::string> lines;
    {
        std::lock_guard pending(pendingMutex_);
        lines.swap(pending_);
    }
    if (lines.empty())
        return true;
    if (!file_ && !Open().Ok()) {
        failed_ = true;
        return false;
    }
    std::fseek(file_, 0, SEEK_END);
    bool written = true;
    for (const std::string& bytes : lines)
        written = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && written;
    written = std::fflush(file_) == 0 && written;
    if (!written)
        failed_ = true;
    return written;
}

Status CommLog::Open()
{
    const auto fail = [](const std::string& path, const std::string& reason) {
        return Status::Failed(path + ": " + reason);
    };
    if (path_.empty())
        return fail(path_, "no file is named");
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            return fail(path_, std::strerror(EISDIR));
        // A stream: written as it is.
        file_ = OpenForWriting(path_, O_NOCTTY, "ab");
        return file_ != nullptr ? Status::Done() : fail(path_, errno == ENXIO ? "nobody reads it" : std::strerror(errno));
    }
    if (IsDanglingLink(path_))
        return fail(path_, "a symbolic link to nothing");
    // The file this run wrote before, else the path, else the first numbered
    // name no other run holds.
    std::vector<std::string> candidates{actual_};
    for (int n = 1; n <= kMaxRuns; ++n)
        candidates.push_back(n == 1 ? path_ : Numbered(path_, n));
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string& candidate = candidates[i];
        if (i > 0 && candidate == actual_)
            continue;
        struct stat existing {};
        if (candidate != path_ && ::lstat(candidate.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
            continue;
        // Readable by the user alone: it holds the receiver's device IDs.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0)
            return fail(candidate, std::strerror(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                continue;  // another run writes this one
            return fail(candidate, std::strerror(err));
        }
        // Ours alone while open; each opening starts it afresh.
        if (::ftruncate(fd, 0) != 0 || !(file_ = ::fdopen(fd, "r+b"))) {
            const int err = errno;
            ::close(fd);
            return fail(candidate, std::strerror(err));
        }
        actual_ = candidate;
        return Status::Done();
    }
    return fail(path_, "every log file of this name is in use by another run");
}

void CommLog::Close()
{
    Write();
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
    {
        std::lock_guard pending(pendingMutex_);
        pending_.clear();
    }
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    if (actual_.empty() || access(actual_.c_str(), R_OK | W_OK) != 0 || LockedByAnother(actual_))
        return;
    // As at the start: a plain file goes, a link's file is emptied, a stream is left alone.
    const fs::file_status status = fs::symlink_status(actual_, ec);
    if (status.type() == fs::file_type::regular)
        std::remove(actual_.c_str());
    else if (status.type() == fs::file_type::symlink && fs::is_regular_file(actual_, ec))
        if (::truncate(actual_.c_str(), 0) != 0) {
            // Best effort, as for the file itself: the next line empties it anyway.
        }
}

Status CommLog::CopyTo(const std::string& dest)
{
    Write();
    std::FILE* out = OpenForWriting(dest, O_CREAT | O_TRUNC, "wb");
    if (!out)
        return Status::Failed(std::error_code(errno, std::generic_category()).message());
    bool ok = true;
    {
        std::lock_guard lock(mutex_);
        // With the file closed (nothing logged since it was last closed) the
        // lines left at its path are copied instead.
        std::FILE* in = file_;
        if (!in && IsRegularFile(actual_))
            in = std::fopen(actual_.c_str(), "rb");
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
    return ok ? Status::Done() : Status::Failed("cannot write " + dest);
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
        std::FILE* in = IsRegularFile(actual_) ? std::fopen(actual_.c_str(), "rb") : nullptr;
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
    // The folder that must be there already: the state folder named by the
    // environment, or the home (/tmp without one).
    const std::string state = os::StateHome();
    const std::string home = os::HomeFolder();
    const char* named = std::getenv("XDG_STATE_HOME");
    const bool stateNamed = named && *named == '/';
    const fs::path root = stateNamed ? fs::path(state) : fs::path(home.empty() ? "/tmp" : home);
    const fs::path base = state.empty() ? fs::path("/tmp/.local/state") : fs::path(state);
    const fs::path dir = base / programName;
    // Only below a folder that is there (a missing home is not made), and
    // for this user alone: the log names the devices of the receiver. Where
    // it cannot be made, opening the log says why.
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
        fs::path made = root;
        for (const fs::path& part : dir.lexically_relative(root)) {
            made /= part;
            ::mkdir(made.c_str(), 0700);
        }
    }
    return (dir / (programName + ".log")).string();
}

}  // namespace zuvo
