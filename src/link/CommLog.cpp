#include "link/CommLog.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/TextCodec.h"

namespace zuvo {

namespace fs = std::filesystem;

bool CommLog::Init(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    path_ = path;
    std::error_code ec;
    if (!fs::exists(path_, ec))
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
    if (!file_) {
        if (path_.empty())
            return false;
        file_ = std::fopen(path_.c_str(), "w+b");
        if (!file_)
            return false;
    }
    std::fseek(file_, 0, SEEK_END);
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    return true;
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
    if (!path_.empty() && access(path_.c_str(), R_OK | W_OK) == 0)
        std::remove(path_.c_str());
}

bool CommLog::CopyTo(const std::string& dest, std::string* error)
{
    std::FILE* out = std::fopen(dest.c_str(), "wb");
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
        if (!in && !path_.empty())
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
        std::FILE* in = path_.empty() ? nullptr : std::fopen(path_.c_str(), "rb");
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
