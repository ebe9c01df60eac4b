#include "config/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

#include "config/FileAccess.h"
#include "text/TextCodec.h"

namespace zuvo {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only A to Z fold, as the profile functions compare names.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

enum class LineKind { Other, Header, Key };

struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;  // trimmed, quotes still on
};

LineInfo Classify(std::string_view line)
{
    LineInfo info;
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';')
        return info;
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            info.kind = LineKind::Header;
            info.name = Trim(t.substr(1, close - 1));
            return info;
        }
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return info;
    info.kind = LineKind::Key;
    info.name = Trim(t.substr(0, eq));
    info.value = Trim(t.substr(eq + 1));
    return info;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// At most kMaxValue UTF-16 units, never half a character.
std::string_view CutValue(std::string_view v)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < v.size()) {
        const auto b = static_cast<unsigned char>(v[i]);
        std::size_t len = 1;
        std::size_t width = 1;
        if (b >= 0xF0) {
            len = 4, width = 2;
        } else if (b >= 0xE0) {
            len = 3;
        } else if (b >= 0xC0) {
            len = 2;
        }
        if (units + width > IniFile::kMaxValue)
            break;
        units += width;
        i += std::min(len, v.size() - i);
    }
    return v.substr(0, i);
}

// Characters that would end a line, in any of the encodings the file may take.
std::string NoLineBreaks(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' || c == '\n' || c == '\v' || c == '\f') {
            out += ' ';
        } else if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\x85') {
            out += ' ';  // NEL
            ++i;
        } else if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' &&
                   (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
            out += ' ';  // line and paragraph separators
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Values that the reader would trim or unquote are written in quotes, which
// the reader (here and on Windows) takes off again.
std::string EncodeValue(const std::string& v)
{
    const bool edgeBlank = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()));
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return edgeBlank || quoted ? '"' + v + '"' : v;
}

std::string SanitizeUtf8(std::string_view s)
{
    if (IsValidUtf8(s))
        return std::string(s);
    return Utf16ToUtf8(Utf8ToUtf16(s));
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return Utf16ToUtf8(units);
}

std::string EncodeUtf16(std::string_view text, bool bigEndian)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::string out;
    out.reserve(2 + units.size() * 2);
    out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

std::string Reason(const std::string& path, int err)
{
    return path + ": " + std::strerror(err);
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool IniFile::Load(const std::string& path, std::string* error)
{
    Clear();
    encoding_ = Encoding::Ansi;
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    Parse(bytes);
    return true;
}

void IniFile::Parse(std::string_view bytes)
{
    std::string text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        encoding_ = Encoding::Utf16LE;
        text = DecodeUtf16(bytes.substr(2), false);
    } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        encoding_ = Encoding::Utf16BE;
        text = DecodeUtf16(bytes.substr(2), true);
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        encoding_ = Encoding::Utf8Bom;
        text = SanitizeUtf8(bytes.substr(3));
    } else {
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (!ascii && IsValidUtf8(bytes)) {
            encoding_ = Encoding::Utf8;
            text.assign(bytes);
        } else {
            encoding_ = Encoding::Ansi;
            text = ascii ? std::string(bytes) : AnsiToUtf8(bytes);
        }
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text, start, i - start);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text, start, text.size() - start);
    Build(std::move(lines));
}

namespace {

// A name as the indexes hold it, so that equal keys mean SameName.
std::string Fold(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

void IniFile::Clear()
{
    sections_.clear();
    sectionIndex_.clear();
}

void IniFile::Build(std::vector<std::string> lines)
{
    Clear();
    sections_.emplace_back();  // the lines before the first header
    for (std::string& line : lines) {
        const LineInfo info = Classify(line);
        if (info.kind == LineKind::Header) {
            sectionIndex_.try_emplace(Fold(info.name), sections_.size());
            Section& section = sections_.emplace_back();
            section.head.push_back(std::move(line));
            continue;
        }
        Section& section = sections_.back();
        if (info.kind == LineKind::Other) {
            section.tail.push_back(std::move(line));
            continue;
        }
        // The lines since the last key come before this one.
        std::move(section.tail.begin(), section.tail.end(), std::back_inserter(section.head));
        section.tail.clear();
        section.keys.try_emplace(Fold(info.name), section.head.size());
        section.head.push_back(std::move(line));
    }
}

std::vector<std::string> IniFile::Lines() const
{
    std::vector<std::string> lines;
    for (const Section& section : sections_) {
        lines.insert(lines.end(), section.head.begin(), section.head.end());
        lines.insert(lines.end(), section.tail.begin(), section.tail.end());
    }
    return lines;
}

std::size_t IniFile::FindSection(std::string_view name) const
{
    const auto it = sectionIndex_.find(Fold(name));
    return it == sectionIndex_.end() ? std::string::npos : it->second;
}

std::string IniFile::Get(std::string_view section, std::string_view key) const
{
    const std::size_t index = FindSection(Trim(section));
    if (index == std::string::npos)
        return std::string();
    const Section& s = sections_[index];
    const auto it = s.keys.find(Fold(Trim(key)));
    if (it == s.keys.end())
        return std::string();
    return std::string(CutValue(Unquote(Classify(s.head[it->second]).value)));
}

bool IniFile::Has(std::string_view section, std::string_view key) const
{
    const std::size_t index = FindSection(Trim(section));
    return index != std::string::npos && sections_[index].keys.count(Fold(Trim(key))) != 0;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sectionName(Trim(SanitizeUtf8(NoLineBreaks(section))));
    const std::string keyName(Trim(SanitizeUtf8(NoLineBreaks(key))));
    const std::string line = keyName + "=" + EncodeValue(SanitizeUtf8(NoLineBreaks(value)));

    const LineInfo info = Classify(line);
    if (info.kind != LineKind::Key) {
        // A key that starts a comment or, with its value, a header.
        SetByLines(sectionName, keyName, line);
        return;
    }
    const std::size_t index = FindSection(sectionName);
    if (index == std::string::npos) {
        sectionIndex_.try_emplace(Fold(sectionName), sections_.size());
        Section& s = sections_.emplace_back();
        s.head.push_back("[" + sectionName + "]");
        s.keys.try_emplace(Fold(info.name), s.head.size());
        s.head.push_back(line);
        return;
    }
    Section& s = sections_[index];
    const auto it = s.keys.find(Fold(keyName));
    if (it != s.keys.end()) {
        s.head[it->second] = line;  // a key found by name reads back under the same name
        return;
    }
    // Filed under the name it reads back as: "a=b" as a key makes a key "a".
    s.keys.try_emplace(Fold(info.name), s.head.size());
    s.head.push_back(line);
}

void IniFile::SetByLines(const std::string& section, const std::string& key, const std::string& line)
{
    std::vector<std::string> lines = Lines();
    std::size_t header = std::string::npos;
    for (std::size_t i = 0; i < lines.size() && header == std::string::npos; ++i) {
        const LineInfo info = Classify(lines[i]);
        if (info.kind == LineKind::Header && SameName(info.name, section))
            header = i;
    }
    if (header == std::string::npos) {
        lines.push_back("[" + section + "]");
        lines.push_back(line);
        Build(std::move(lines));
        return;
    }
    std::size_t insertAt = header + 1;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        const LineInfo info = Classify(lines[i]);
        if (info.kind == LineKind::Header)
            break;
        if (info.kind == LineKind::Key) {
            if (SameName(info.name, key)) {
                insertAt = std::string::npos;
                lines[i] = line;
                break;
            }
            insertAt = i + 1;
        }
    }
    if (insertAt != std::string::npos)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    Build(std::move(lines));
}

void IniFile::ClearSection(std::string_view section)
{
    const std::size_t index = FindSection(Trim(section));
    if (index == std::string::npos)
        return;
    Section& s = sections_[index];
    // The header stays; the other lines keep their order, all now after the last key.
    std::vector<std::string> rest;
    rest.reserve(s.head.size() - 1 - s.keys.size() + s.tail.size());
    for (std::size_t i = 1; i < s.head.size(); ++i) {
        if (Classify(s.head[i]).kind != LineKind::Key)
            rest.push_back(std::move(s.head[i]));
    }
    std::move(s.tail.begin(), s.tail.end(), std::back_inserter(rest));
    s.head.resize(1);
    s.tail = std::move(rest);
    s.keys.clear();
}

std::string IniFile::Serialize()
{
    std::size_t size = 0;
    for (const Section& section : sections_) {
        for (const auto* part : {&section.head, &section.tail}) {
            for (const std::string& line : *part)
                size += line.size() + 2;
        }
    }
    std::string text;
    text.reserve(size);
    for (const Section& section : sections_) {
        for (const auto* part : {&section.head, &section.tail}) {
            for (const std::string& line : *part) {
                text += line;
                text += "\r\n";
            }
        }
    }
    switch (encoding_) {
    case Encoding::Ansi: {
        std::string ansi;
        // Text the code page cannot hold would turn into '?', and bytes that
        // happen to form UTF-8 would read back as other text: keep it whole.
        if (Utf8ToAnsiExact(text, ansi) && (ansi == text || !IsValidUtf8(ansi)))
            return ansi;
        encoding_ = Encoding::Utf16LE;
        return EncodeUtf16(text, false);
    }
    case Encoding::Utf8:
        return text;
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16LE:
        return EncodeUtf16(text, false);
    case Encoding::Utf16BE:
        return EncodeUtf16(text, true);
    }
    return text;
}

bool IniFile::Save(const std::string& path, std::string* error)
{
    const std::string data = Serialize();

    // Write through a symbolic link to the file it names, as a plain write would.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && (S_ISDIR(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        if (error)
            *error = Reason(path, S_ISDIR(old.st_mode) ? EISDIR : errno);
        return false;
    }

    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + "-" + std::to_string(std::time(nullptr));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = Reason(path, errno);
        return false;
    }
    if (exists) {
        // Best effort: keep who owns the file and who may read it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        if (error)
            *error = Reason(path, err);
        return false;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace zuvo
