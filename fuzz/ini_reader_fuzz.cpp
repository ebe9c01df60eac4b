// Configuration files come from anywhere: parse any bytes, look up names, and
// check that what is written reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/IniFile.h"
#include "text/TextCodec.h"

namespace {

// Names to look up, including empty and one-letter ones, so both present and absent entries are
// compared.
constexpr std::string_view kSections[] = {"Devices", "Device Descriptions", "Relays", "S", ""};
constexpr std::string_view kKeys[] = {"001", "180", "R1", "TRBL", "k", ""};

// True only for valid UTF-8 that fits kMaxValue in UTF-16 units and has no byte below 0x20, no
// U+0085 and no character led by E2 80 (U+2000 to U+203F); only such values must read back
// unchanged.
bool Plain(std::string_view s)
{
    if (!zuvo::IsValidUtf8(s) || zuvo::Utf8ToUtf16(s).size() > zuvo::IniFile::kMaxValue)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || (c == 0xC2 && i + 1 < s.size() && s[i + 1] == '\x85') ||
            (c == 0xE2 && s.substr(i, 2) == "\xE2\x80"))
            return false;
    }
    return true;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zuvo::IniFile ini;
    ini.Parse(bytes);
    // Up to the first 8 input bytes, used as a section or key name taken from the input itself.
    const std::string_view own = bytes.substr(0, 8);

    zuvo::IniFile back;
    // Whatever the input, serializing and parsing again must give the same answers for every name
    // tried below.
    back.Parse(ini.Serialize());
    for (const auto section : kSections) {
        for (const auto key : kKeys) {
            const std::string value = ini.Get(section, key);
            Check(value.size() <= 4 * zuvo::IniFile::kMaxValue);
            Check(back.Get(section, key) == value);
            Check(back.Has(section, key) == ini.Has(section, key));
        }
        Check(back.Get(section, own) == ini.Get(section, own));
        Check(back.Get(own, section) == ini.Get(own, section));
    }

    // A value set is read back as it was, or with line breaks made blanks.
    const std::string_view value = bytes.substr(0, 64);
    ini.Set("Device Descriptions", "001", value);
    // A section named by the input is written too, so the value above must survive beside it.
    ini.Set(own, "k", "v");
    back.Parse(ini.Serialize());
    if (Plain(value))
        Check(back.Get("Device Descriptions", "001") == value);
    // Even when the value is not plain, no CR or LF may come back from the parse.
    Check(back.Get("Device Descriptions", "001").find_first_of("\r\n") == std::string::npos);
    return 0;
}
