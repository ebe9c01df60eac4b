#include "text/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace zuvo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from a UTF-8 text; advances i. Invalid or truncated
// sequences give -1 and advance by one byte.
long DecodeOne(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return -1;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return static_cast<long>(cp);
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : cd_(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns the bytes consumed. Stops at the
    // first sequence that cannot be converted (or at the end).
    std::size_t Run(std::string_view in, std::string& out)
    {
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG)
                break;
        }
        Flush(out);
        return in.size() - inLeft;
    }

private:
    void Flush(std::string& out)
    {
        char buffer[64];
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    }

    iconv_t cd_;
};

// A byte that the code page leaves undefined: such bytes stand for the C1
// control of the same number, as the Windows conversion functions have them,
// so that files holding them survive a read and a write.
bool IsUndefinedByte(const std::string& codePage, unsigned char byte)
{
    Converter c("UTF-8", codePage);
    if (!c.ok())
        return false;
    std::string out;
    const char in = static_cast<char>(byte);
    return c.Run(std::string_view(&in, 1), out) == 0;
}

// The undefined bytes among 0x80..0x9F, one bit each. Asked once per code
// page: opening a converter for every such character made long texts of
// them crawl.
std::uint32_t UndefinedC1Bytes(const std::string& codePage)
{
    static std::mutex mutex;
    static std::string cachedPage;
    static std::uint32_t cachedBits = 0;
    std::lock_guard lock(mutex);
    if (cachedPage != codePage) {
        std::uint32_t bits = 0;
        for (unsigned byte = 0x80; byte <= 0x9F; ++byte) {
            if (IsUndefinedByte(codePage, static_cast<unsigned char>(byte)))
                bits |= std::uint32_t{1} << (byte - 0x80);
        }
        cachedPage = codePage;
        cachedBits = bits;
    }
    return cachedBits;
}

// Where a piece of at most size bytes from pos ends: before a character that
// would not fit whole (iconv would take it as incomplete, not convert it).
std::size_t PieceEnd(std::string_view s, std::size_t pos, std::size_t size)
{
    const std::size_t end = std::min(s.size(), pos + size);
    if (end == s.size())
        return end;
    std::size_t lead = end - 1;
    while (lead > pos && end - lead < 4 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80)
        --lead;
    const auto b = static_cast<unsigned char>(s[lead]);
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return lead > pos && lead + length > end ? lead : end;
}

bool ToAnsi(std::string_view utf8, std::string& out, const std::string& codePage)
{
    out.clear();
    Converter c(codePage, "UTF-8");
    if (!c.ok()) {
        out.assign(utf8);
        return false;
    }
    bool exact = true;
    // iconv converts ahead into a buffer of its own and, when it refuses a
    // character, goes over what it was given again: handed the whole rest
    // each time, a text full of refused characters cost a buffer's worth of
    // work apiece. So it gets small pieces after a refusal, growing while all
    // goes through.
    constexpr std::size_t kFirstPiece = 16, kLargestPiece = std::size_t{1} << 16;
    std::size_t piece = kFirstPiece;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t end = PieceEnd(utf8, pos, piece);
        pos += c.Run(utf8.substr(pos, end - pos), out);
        if (pos == end) {
            piece = std::min(piece * 2, kLargestPiece);
            continue;
        }
        piece = kFirstPiece;
        std::size_t next = pos;
        const long cp = DecodeOne(utf8, next);
        if (cp >= 0x80 && cp <= 0x9F && ((UndefinedC1Bytes(codePage) >> (cp - 0x80)) & 1) != 0) {
            out += static_cast<char>(cp);
        } else {
            out += '?';
            exact = false;
        }
        pos = next;
    }
    return exact;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8, std::string_view codePage)
{
    std::string out;
    ToAnsi(utf8, out, std::string(codePage));
    return out;
}

bool Utf8ToAnsiExact(std::string_view utf8, std::string& out, std::string_view codePage)
{
    return ToAnsi(utf8, out, std::string(codePage));
}

std::string AnsiToUtf8(std::string_view ansi, std::string_view codePage)
{
    std::string out;
    // A byte of the upper half becomes at most three: room for all at once,
    // not a string that doubles its way up (a large file would hold both).
    std::size_t upper = 0;
    for (const char ch : ansi)
        upper += static_cast<unsigned char>(ch) >= 0x80;
    out.reserve(ansi.size() + 2 * upper);
    Converter c("UTF-8", std::string(codePage));
    if (!c.ok()) {
        for (char ch : ansi)
            AppendUtf8(out, static_cast<unsigned char>(ch) < 0x80 ? static_cast<unsigned char>(ch) : kReplacement);
        return out;
    }
    std::size_t pos = 0;
    while (pos < ansi.size()) {
        pos += c.Run(ansi.substr(pos), out);
        if (pos >= ansi.size())
            break;
        const auto byte = static_cast<unsigned char>(ansi[pos]);
        AppendUtf8(out, byte >= 0x80 && byte <= 0x9F ? byte : kReplacement);
        ++pos;
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const long decoded = DecodeOne(utf8, i);
        const char32_t cp = decoded < 0 ? kReplacement : static_cast<char32_t>(decoded);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (DecodeOne(bytes, i) < 0)
            return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

}  // namespace zuvo
