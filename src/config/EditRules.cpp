#include "config/EditRules.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "config/Tables.h"

namespace zuvo {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A number as the C scanf conversions read it (leading blanks, a sign, for
// base 16 an optional "0x"); values beyond 32 bits saturate. Advances pos.
bool ScanNumber(const std::string& s, std::size_t& pos, int base, std::int64_t& value)
{
    std::size_t i = pos;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (base == 16 && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        HexDigit(s[i + 2]) >= 0)
        i += 2;
    std::int64_t v = 0;
    const std::size_t first = i;
    for (; i < s.size(); ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0 || d >= base)
            break;
        v = std::min<std::int64_t>(v * base + d, std::int64_t{1} << 33);
    }
    if (i == first)
        return false;
    value = negative ? -v : v;
    pos = i;
    return true;
}

}  // namespace

int LeadingNumber(const std::string& s)
{
    std::size_t pos = 0;
    std::int64_t v = 0;
    if (!ScanNumber(s, pos, 10, v))
        return 0;
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}



// Typed IDs are corrected, never refused: unreadable or negative become the
// empty place, too large serial numbers the largest one.
std::string NormaliseDeviceId(const std::string& text)
{
    const std::size_t point = text.find('.');
    const bool withKey = !text.empty() && point != std::string::npos && point > 0;
    std::size_t pos = 0;
    std::int64_t serial = 0;
    if (!ScanNumber(text, pos, 16, serial))
        return kEmptyId;
    // Read as 32 bits: a sign or bit 31 makes the number negative.
    if (serial < 0 || serial > INT32_MAX)
        return kEmptyId;
    const std::string id = DeviceIdText(static_cast<std::uint32_t>(std::min<std::int64_t>(serial, 0xFFFFFF)), 0);
    if (!withKey || pos >= text.size() || text[pos] != '.')
        return id;
    ++pos;
    std::int64_t key = 0;
    ScanNumber(text, pos, 10, key);
    // The key as typed, even 0: what the user wrote after the point stays visible.
    return id + "." + std::to_string(std::clamp<std::int64_t>(key, INT_MIN, INT_MAX));
}

}  // namespace zuvo
