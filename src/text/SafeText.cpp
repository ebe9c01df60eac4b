#include "text/SafeText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zuvo {

namespace {

// Length of the valid UTF-8 sequence at i, or 0 when the byte there starts none.
std::size_t Utf8Length(std::string_view s, std::size_t i, std::uint32_t& codePoint)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1Fu, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0Fu, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (i + extra >= s.size())
        return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    codePoint = cp;
    return extra + 1;
}

std::string Hex(const char* format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Where the run of printable ASCII (0x20 to 0x7E) that starts at i ends;
// eight bytes are looked at a time.
std::size_t PlainRun(std::string_view s, std::size_t i)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        // A byte below 0x20, or one of 0x7F and above, sets its high bit.
        const std::uint64_t low = (word - kOnes * 0x20) & ~word;
        const std::uint64_t high = word | (word + kOnes);
        if ((low | high) & kHigh)
            break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) - 0x20u < 0x5Fu)
        ++i;
    return i;
}

}  // namespace

std::string CsvCell(std::string_view text)
{
    std::string cell;
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r'))
        cell = "'";
    // Control characters other than tabs and line breaks are shown as text,
    // as a terminal shows them: a cell printed or opened in a terminal
    // cannot steer it.
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t length = Utf8Length(text, i, cp);
        if (length == 0) {
            cell += text[i++];  // bytes in another encoding stay as they are
            continue;
        }
        if ((cp < 0x20 && cp != '\t' && cp != '\r' && cp != '\n') || cp == 0x7F)
            cell += Hex("\\x%02x", cp);
        else if (cp >= 0x80 && cp <= 0x9F)
            cell += Hex("\\u%04x", cp);
        else
            cell.append(text.substr(i, length));
        i += length;
    }
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void AppendTerminalText(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII, most of any text, goes in runs.
        const std::size_t plain = PlainRun(text, i);
        if (plain > i) {
            out.append(text.data() + i, plain - i);
            i = plain;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t length = Utf8Length(text, i, cp);
        if (length == 0) {
            out += Hex("\\x%02x", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (cp == '\t')
            out += "\\t";
        else if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp < 0x20 || cp == 0x7F)
            out += Hex("\\x%02x", cp);
        else if (cp >= 0x80 && cp <= 0x9F)
            out += Hex("\\u%04x", cp);
        else
            out.append(text.substr(i, length));
        i += length;
    }
}

std::string TerminalText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendTerminalText(out, text);
    return out;
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t length = Utf8Length(text, i, cp);
        if (length == 0) {
            out += Hex("\\\\x%02x", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
                out += Hex("\\u%04x", cp);
            else
                out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

}  // namespace zuvo
