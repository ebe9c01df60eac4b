/*
 * Reads and writes an IniFile's bytes. Load reads a whole file and Decode finds its encoding from
 * a byte-order mark or its content, then hands UTF-8 text to ParseText and keeps the encoding in
 * encoding_. Serialize joins the text with CRLF line ends and encodes it the same way, except that
 * Ansi text the code page cannot hold exactly becomes UTF-16LE. Save writes those bytes to a new
 * temporary file beside the target, syncs it and renames it over the target, so a failed write
 * leaves the old file as it was.
 */
#include "config/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "config/FileAccess.h"
#include "text/TextCodec.h"

namespace zuvo {

namespace {

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The test is i + 1 < size, so an odd last byte is dropped: 5 bytes give 2 units.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // Little-endian bytes 0x41 0x00 give the unit 0x0041.
        units += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return Utf16ToUtf8(units);
}

std::string EncodeUtf16(std::string_view text, bool bigEndian)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::string out;
    out.reserve(2 + units.size() * 2);
    // The byte-order mark always comes first, so a later Load decodes the same byte order.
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
        // write may take fewer bytes than asked, so the loop goes on from done; EINTR retries the
        // same call.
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

// The file's bytes as UTF-8 text; bytes that already are is taken over, not copied.
std::string Decode(std::string&& bytes, IniFile::Encoding& encoding)
{
    const std::string_view view(bytes);
    // Byte-order marks are checked first, then pure ASCII, then valid UTF-8, and the code page
    // last. A file of ASCII only counts as Ansi, not Utf8, so it is saved back through the Ansi
    // path.
    if (view.size() >= 2 && view[0] == '\xFF' && view[1] == '\xFE') {
        encoding = IniFile::Encoding::Utf16LE;
        return DecodeUtf16(view.substr(2), false);
    }
    if (view.size() >= 2 && view[0] == '\xFE' && view[1] == '\xFF') {
        encoding = IniFile::Encoding::Utf16BE;
        return DecodeUtf16(view.substr(2), true);
    }
    if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") {
        encoding = IniFile::Encoding::Utf8Bom;
        if (IsValidUtf8(view.substr(3))) {
            bytes.erase(0, 3);
            return std::move(bytes);
        }
        return ValidUtf8(view.substr(3));
    }
    bool ascii = true;
    for (const char c : view)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        encoding = IniFile::Encoding::Ansi;
        return std::move(bytes);
    }
    if (IsValidUtf8(view)) {
        encoding = IniFile::Encoding::Utf8;
        return std::move(bytes);
    }
    encoding = IniFile::Encoding::Ansi;
    return AnsiToUtf8(view);
}

}  // namespace

Status IniFile::Load(const std::string& path)
{
    // The object is emptied and set to Ansi before the read, so a failed read leaves no old
    // content behind; Index still runs before the failure is returned.
    Reset();
    text_.clear();
    encoding_ = Encoding::Ansi;
    std::string bytes;
    Status read = ReadWholeFile(path, bytes);
    if (!read.Ok()) {
        Index();
        return read;
    }
    ParseText(Decode(std::move(bytes), encoding_));
    return read;
}

void IniFile::Parse(std::string_view bytes)
{
    // The bytes are copied because Decode may take over its buffer; encoding_ follows these bytes.
    ParseText(Decode(std::string(bytes), encoding_));
}

std::string IniFile::Serialize()
{
    // Lines always end in CRLF, whatever they ended in when read.
    const std::string text = Compose("\r\n");
    switch (encoding_) {
    case Encoding::Ansi: {
        std::string ansi;
        // Text the code page cannot hold would turn into '?', and bytes that
        // happen to form UTF-8 would read back as other text: keep it whole.
        if (Utf8ToAnsiExact(text, ansi) && (ansi == text || !IsValidUtf8(ansi)))
            return ansi;
        // encoding_ changes here, so every later Serialize also writes UTF-16LE.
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

Status IniFile::Save(const std::string& path)
{
    const std::string data = Serialize();

    // Write through a symbolic link to the file it names, as a plain write would.
    std::string target = path;
    // realpath fails for a file that does not exist yet, and the path is then used as given.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // rename needs write access to the folder only, so without this check a file that is itself
    // read-only would be replaced.
    if (exists && (S_ISDIR(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        return Status::Failed(Reason(path, S_ISDIR(old.st_mode) ? EISDIR : errno));
    }

    const std::size_t slash = target.rfind('/');
    // "/etc/a.ini" gives dir "/etc" and base "a.ini", "/a.ini" gives "/", and "a.ini" gives ".".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name that exists. Only EEXIST leads to another of up to 100 names, and any
    // other error ends the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + "-" + std::to_string(std::time(nullptr));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        // The new file is made beside the old one: a folder that takes no new
        // file is the folder's fault, not the file's.
        if (err == EACCES || err == EPERM || err == EROFS)
            return Status::Failed(path + ": the folder " + dir + " cannot be written: " + std::strerror(err));
        return Status::Failed(Reason(path, err));
    }
    if (exists) {
        // Best effort: keep who owns the file and who may read it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    // The data is synced before the rename, so the name never points at a file whose bytes are not
    // yet on disk.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = errno;
    // A close failure replaces err only when the earlier steps succeeded, so the first error is
    // the one reported.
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
        return Status::Failed(Reason(path, err));
    }
    // Syncing the folder makes the rename itself lasting; a failure here is ignored.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return Status::Done();
}

}  // namespace zuvo
