/*
 * Masks passwords in a PostgreSQL connection string, in either URL or key/value form, and later
 * scrubs those same secrets out of messages about it. MaskBook picks the form by its prefix and
 * hands the text to MaskUrl or MaskKeyValues. Both record every span they replace through
 * MaskRange, and MaskBook then adds the percent-decoded form of each span. Scrub takes that list
 * and replaces each occurrence of a secret, and each double-quoted part overlapping one, by the
 * mask.
 */
#include "sites/BookText.h"

#include <cctype>

#include "sites/SiteBook.h"

namespace zuvo::sites::detail {

namespace {

constexpr const char* kMask = "***";

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns each %XX with two hex digits into its byte, and keeps any other '%' as it is: "%41b" gives
// "Ab", while "a%2" stays "a%2".
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Decoded before lowering, so "pass%77ord" and "SSLPassword" both count as password keys.
bool IsPasswordKey(const std::string& key)
{
    std::string lower = PercentDecoded(key);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("password") != std::string::npos;
}

// Where a URL parameter "key=" starts at or after from: a '&' followed by a
// name and '='; size when none follows.
std::size_t NextUrlParameter(const std::string& text, std::size_t from)
{
    // A parameter name may hold word characters, '%', '.' and '-'. An '&' without such a name and
    // '=' after it stays part of the value before it, so "p&q" inside a password does not end the
    // password.
    for (std::size_t amp = text.find('&', from); amp != std::string::npos; amp = text.find('&', amp + 1)) {
        std::size_t end = amp + 1;
        while (end < text.size() && (IsWordChar(text[end]) || text[end] == '%' || text[end] == '.' || text[end] == '-'))
            ++end;
        if (end > amp + 1 && end < text.size() && text[end] == '=')
            return amp;
    }
    return text.size();
}

// Where the next "word =" of a key/value string starts at or after from.
std::size_t NextKeyValue(const std::string& text, std::size_t from)
{
    // Only whitespace can open a new key, and the position returned is that whitespace rather than
    // the word after it.
    for (std::size_t i = from; i < text.size(); ++i) {
        if (!IsSpace(text[i]))
            continue;
        std::size_t word = i;
        while (word < text.size() && IsSpace(text[word]))
            ++word;
        std::size_t end = word;
        while (end < text.size() && IsWordChar(text[end]))
            ++end;
        std::size_t eq = end;
        while (eq < text.size() && IsSpace(text[eq]))
            ++eq;
        if (end > word && eq < text.size() && text[eq] == '=')
            return i;
    }
    return text.size();
}

// Replaces [from, to) by the mask, keeping what it held.
void MaskRange(std::string& text, std::size_t from, std::size_t to, MaskedBook& masked)
{
    // An empty or reversed range records nothing, so an empty password adds no secret.
    if (to <= from)
        return;
    masked.secrets.push_back(text.substr(from, to - from));
    text.replace(from, to - from, kMask);
}

void MaskUrl(MaskedBook& masked)
{
    std::string& text = masked.shown;
    // Reached only for URL form, so "://" is always found.
    const std::size_t start = text.find("://") + 3;
    // A password may hold '/', '?', '#' and '@' unencoded: the user part runs
    // to the last '@'.
    if (const std::size_t at = text.rfind('@'); at != std::string::npos && at >= start) {
        if (const std::size_t colon = text.find(':', start); colon < at)
            MaskRange(text, colon + 1, at, masked);
    }
    const std::size_t query = text.find('?', start);
    if (query == std::string::npos)
        return;
    // Walks the parameters from the '?'. A password key's value is masked up to the next real
    // parameter, and the scan resumes after the first '&' past the mask, because the replacement
    // has moved the text.
    for (std::size_t key = query + 1; key < text.size();) {
        const std::size_t next = NextUrlParameter(text, key);
        const std::size_t eq = text.find('=', key);
        if (eq != std::string::npos && eq < next && IsPasswordKey(text.substr(key, eq - key))) {
            MaskRange(text, eq + 1, next, masked);
            key = text.find('&', eq + 1);
            key = key == std::string::npos ? text.size() : key + 1;
        } else {
            key = next + 1;
        }
    }
}

void MaskKeyValues(MaskedBook& masked)
{
    std::string& text = masked.shown;
    std::size_t i = 0;
    // Each round reads one key, its '=', and a value that is either single-quoted or runs to the
    // next whitespace, with a backslash escaping the following character in both cases.
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        const std::size_t key = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=')
            ++i;
        const std::string name = text.substr(key, i - key);
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            return;  // libpq refuses the rest; nothing of a password's is left in it
        ++i;
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        const std::size_t value = i;
        if (i < text.size() && text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\')
                    ++i;
            // A trailing backslash can push i past the end, so it is clamped.
            i = std::min(i + 1, text.size());
        } else {
            for (; i < text.size() && !IsSpace(text[i]); ++i)
                if (text[i] == '\\')
                    ++i;
            i = std::min(i, text.size());
        }
        if (IsPasswordKey(name)) {
            // What libpq would not take as the next key belongs to the password.
            const std::size_t end = std::max(i, std::min(NextKeyValue(text, i), text.size()));
            // "password=se cret host=h" masks "se cret" and leaves "password=*** host=h".
            MaskRange(text, value, end, masked);
            // Resumes just past the mask, because the text after it has moved.
            i = value + std::string(kMask).size();
        }
    }
}

// True when one string holds the other, or when an end of part matches the opposite end of secret
// over at least two characters. For example, part "xyab" and secret "abcd" share "ab".
bool Overlaps(const std::string& part, const std::string& secret)
{
    if (part.empty() || secret.empty())
        return false;
    if (part.find(secret) != std::string::npos || secret.find(part) != std::string::npos)
        return true;
    // One running into the other, as a password cut at a '/' is.
    for (std::size_t n = 2; n < std::min(part.size(), secret.size()); ++n)
        if (part.compare(0, n, secret, secret.size() - n, n) == 0 ||
            part.compare(part.size() - n, n, secret, 0, n) == 0)
            return true;
    return false;
}

}  // namespace

bool IsUrlForm(const std::string& where)
{
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

// Only letters and '_' make the word: "host=x" gives "host", while "host2=x" and "=x" give "".
std::string FirstKeyword(const std::string& where)
{
    std::size_t i = 0;
    while (i < where.size() && IsSpace(where[i]))
        ++i;
    const std::size_t start = i;
    while (i < where.size() && (std::isalpha(static_cast<unsigned char>(where[i])) || where[i] == '_'))
        ++i;
    const std::string word = where.substr(start, i - start);
    while (i < where.size() && IsSpace(where[i]))
        ++i;
    return !word.empty() && i < where.size() && where[i] == '=' ? word : std::string();
}

bool LooksLikeKeyValue(const std::string& where)
{
    return !FirstKeyword(where).empty();
}

MaskedBook MaskBook(const std::string& where)
{
    MaskedBook masked{where, {}};
    if (IsUrlForm(where))
        MaskUrl(masked);
    else if (LooksLikeKeyValue(where))
        MaskKeyValues(masked);
    // The decoded form of each is what libpq hands on.
    const std::size_t count = masked.secrets.size();
    // count is taken first, so the decoded forms added here are never decoded again, and a secret
    // with nothing to decode adds nothing.
    for (std::size_t i = 0; i < count; ++i)
        if (std::string decoded = PercentDecoded(masked.secrets[i]); decoded != masked.secrets[i])
            masked.secrets.push_back(decoded);
    return masked;
}

std::string Scrub(std::string text, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets) {
        // Secrets shorter than three characters are not searched for. The search resumes right
        // after the three-character mask just written.
        if (secret.size() < 3)
            continue;
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), kMask);
    }
    // Pairs double quotes from the left and masks each quoted part that overlaps any secret; an
    // unmatched last quote ends the scan.
    for (std::size_t open = text.find('"'); open != std::string::npos;) {
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        const std::string part = text.substr(open + 1, close - open - 1);
        bool secret = false;
        for (const std::string& s : secrets)
            secret = secret || Overlaps(part, s);
        if (secret)
            text.replace(open + 1, part.size(), kMask);
        // After a masked part, the search continues past the mask and its closing quote, because
        // the part's length has changed.
        const std::size_t after = secret ? open + 1 + std::string(kMask).size() + 1 : close + 1;
        open = text.find('"', after);
    }
    return text;
}

}  // namespace zuvo::sites::detail

namespace zuvo::sites {

// The shown form of MaskBook; the list of secrets is dropped.
std::string MaskPassword(const std::string& where)
{
    return detail::MaskBook(where).shown;
}

}  // namespace zuvo::sites
