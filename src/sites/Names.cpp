// Site names as people read them: one stored form (NFC, trimmed), one key
// for "the same site" (case and width folded), one for search and order
// (accents dropped too). utf8proc knows the Unicode tables.
#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>

#include "sites/SiteBook.h"

namespace zuvo::sites {

namespace {

// The key of a name longer than this is refused: it goes into the book's indexes.
constexpr std::size_t kKeyBytes = 800;

// A negative length from utf8proc_map means the text could not be mapped, and it is given as
// nullopt. On success the buffer utf8proc allocated is copied and freed here.
std::optional<std::string> Map(const std::string& text, int options)
{
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &mapped, static_cast<utf8proc_option_t>(options));
    if (length < 0)
        return std::nullopt;
    std::string result(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
    std::free(mapped);
    return result;
}

// At least four hex digits, so 0x9 gives "U+0009".
std::string CodePoint(utf8proc_int32_t cp)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// Code points that show nothing or steer the text: the same name could be
// typed two ways, or a name could look like another.
bool Invisible(utf8proc_int32_t cp)
{
    // Control, format, line separator, paragraph separator and surrogate categories count as
    // invisible without further checks.
    switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CS:
        return true;
    default:
        break;
    }
    // Variation selectors choose how an emoji looks; they stay.
    const bool selector = (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
                          (cp >= 0x180B && cp <= 0x180F);
    // (cp & 0xFFFE) == 0xFFFE catches the last two code points of every plane, such as U+FFFE,
    // U+FFFF and U+1FFFE.
    const bool nonCharacter = (cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF);
    // Any other default-ignorable code point counts too, unless it is a variation selector.
    return nonCharacter || (utf8proc_get_property(cp)->ignorable && !selector);
}

bool Space(utf8proc_int32_t cp)
{
    return utf8proc_category(cp) == UTF8PROC_CATEGORY_ZS;
}

// The text without the spaces (any Unicode space) around it; nullopt when no UTF-8.
std::optional<std::string> Trimmed(const std::string& text)
{
    // begin stays npos while only spaces have been seen, and end is one past the last non-space
    // code point, so a name made only of spaces becomes "".
    std::size_t begin = std::string::npos, end = 0;
    for (std::size_t i = 0; i < text.size();) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                                         static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        if (length <= 0)
            return std::nullopt;
        if (!Space(cp)) {
            if (begin == std::string::npos)
                begin = i;
            end = i + static_cast<std::size_t>(length);
        }
        i += static_cast<std::size_t>(length);
    }
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

// Compatibility composition with case folding, so a fullwidth letter and its ASCII form, or "A"
// and "a", give the same key.
constexpr int kKeyOptions = UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD;

}  // namespace

Result<std::string> NormalName(const std::string& name)
{
    // Steps run in order: trim, compose, check each code point, count, check key sizes, check for
    // a snapshot suffix. The first step that fails gives the refusal.
    const std::optional<std::string> trimmed = Trimmed(name);
    if (!trimmed)
        return {Status::Refused("a site name must be UTF-8 text"), {}};
    if (trimmed->empty())
        return {Status::Refused("a site needs a name"), {}};
    std::optional<std::string> normal = Map(*trimmed, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    if (!normal)
        return {Status::Refused("a site name must be UTF-8 text"), {}};
    // Counts code points of the composed form, and also gives the 1-based position named in a
    // refusal.
    int characters = 0;
    for (std::size_t i = 0; i < normal->size();) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(
            reinterpret_cast<const utf8proc_uint8_t*>(normal->data() + i),
            static_cast<utf8proc_ssize_t>(normal->size() - i), &cp);
        if (length <= 0)
            return {Status::Refused("a site name must be UTF-8 text"), {}};
        ++characters;
        // Control characters are tested before Invisible, which would also catch them, so that
        // they get their own message.
        if (utf8proc_category(cp) == UTF8PROC_CATEGORY_CC)
            return {Status::Refused("a site name holds no control characters (line breaks, tabs, escapes): " +
                                    CodePoint(cp) + " at character " + std::to_string(characters)),
                    {}};
        if (Invisible(cp))
            return {Status::Refused("a site name holds no invisible characters: " + CodePoint(cp) +
                                    " at character " + std::to_string(characters)),
                    {}};
        i += static_cast<std::size_t>(length);
    }
    if (characters > kNameLimit)
        return {Status::Refused("a site name is at most " + std::to_string(kNameLimit) + " characters; this one has " +
                                std::to_string(characters)),
                {}};
    // Key size is limited in bytes as well as characters, because folding can turn one character
    // into several; "ß" folds to "ss".
    if (NameKey(*normal).size() > kKeyBytes || SearchKey(*normal).size() > kKeyBytes)
        return {Status::Refused("a site name is too long (at most " + std::to_string(kNameLimit) +
                                " characters, fewer where they stand for several letters)"),
                {}};
    // "Shop@12" would read as snapshot 12 of "Shop", so it is refused, while "Shop@" and "@12"
    // pass.
    if (ParseSnapshotRef(*normal).number)
        return {Status::Refused("a site name may not end in @ and digits (NAME@N names snapshot N)"), {}};
    return {{}, std::move(*normal)};
}

std::string NameProblem(const std::string& name)
{
    return NormalName(name).text;
}

std::string NameKey(const std::string& name)
{
    // Bad UTF-8 is not refused here: when trimming or mapping fails, the text is used as it
    // stands, so a key is always returned.
    const std::string trimmed = Trimmed(name).value_or(name);
    return Map(trimmed, kKeyOptions).value_or(trimmed);
}

std::string SearchKey(const std::string& text)
{
    const std::string trimmed = Trimmed(text).value_or(text);
    // Adds dropping of accents and lumping of look-alike characters to NameKey's folding, so
    // "Café" and "cafe" search alike.
    return Map(trimmed, kKeyOptions | UTF8PROC_STRIPMARK | UTF8PROC_LUMP).value_or(trimmed);
}

SnapshotRef ParseSnapshotRef(const std::string& text)
{
    const std::size_t at = text.rfind('@');
    // No number is read when '@' is missing, first or last, or is followed by more than nine
    // characters. Nine digits always fit atoi's int, and "a@1234567890" stays a plain name.
    if (at == std::string::npos || at == 0 || at + 1 >= text.size() || text.size() - at - 1 > 9)
        return {text, std::nullopt};
    for (std::size_t i = at + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return {text, std::nullopt};
    return {text.substr(0, at), std::atoi(text.c_str() + at + 1)};
}

}  // namespace zuvo::sites
