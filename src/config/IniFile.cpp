/*
 * Keeps an initialisation file's text as read and indexes it once: blocks_ records each header's
 * offset and name, while sectionOrder_ and keyOrder_ sort headers and key lines by case-folded
 * name, so lookups are binary searches. Set leaves the text alone and records a replacement for an
 * existing key line, a line appended to a block, or a whole new section; KeyLine consults those
 * records together with the text. Compose lays the records over the text in one pass in offset
 * order. A key whose line would not read back as a key instead rewrites the composed text and
 * reparses it, which discards every index and record.
 */
#include "config/IniFile.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <utility>

#include "text/TextCodec.h"

namespace zuvo {

namespace {

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpaceOrTab(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpaceOrTab(s.back()))
        s.remove_suffix(1);
    return s;
}

// Declared ahead because SameName uses it before the anonymous namespace that defines it.
int CompareFolded(std::string_view a, std::string_view b);

// Only A to Z fold, as the profile functions compare names.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareFolded(a, b) == 0;
}

enum class LineKind { Other, Header, Key };

struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;  // trimmed, quotes still on
};

// A blank or ';' line is Other. A '[' line is a header only if a ']' follows; rfind takes the last
// one, so "[a]b]" names "a]b". A '[' line without ']' can still be a key if it holds '='. "  k = v
// " gives name "k" and value "v".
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

// Only a matching pair at both ends is removed: "\"x\"" gives x, while "\"x'" and a lone "\"" stay
// as they are.
std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// At most kMaxValue UTF-16 units, never half a character.
std::string_view CutValue(std::string_view v)
{
    // Counts UTF-16 units by lead byte: a 4-byte sequence is a surrogate pair and counts 2, any
    // other lead or stray byte counts 1. With 1022 units taken, a following 4-byte character is
    // left out entirely, giving 1022.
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
        // The min keeps a sequence cut short at the end of v from stepping past it.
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
        // Each break becomes one space, so the words on either side stay apart; NEL, LS and PS are
        // matched as their UTF-8 byte sequences.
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
    // " a" is written "\" a\"": the reader trims outside the quotes, then Unquote gives " a" back.
    // "'x'" is written "\"'x'\"", so only the outer pair is taken off.
    const bool edgeBlank = !v.empty() && (IsSpaceOrTab(v.front()) || IsSpaceOrTab(v.back()));
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return edgeBlank || quoted ? '"' + v + '"' : v;
}

}  // namespace

namespace {

// A name as the indexes compare it: only A to Z fold.
std::string Fold(std::string_view name)
{
    // Bytes outside a to z, including every non-ASCII byte, are left as they are, matching
    // CompareFolded.
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

int CompareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        // Compared as unsigned, so bytes above 0x7F sort after ASCII, the same order for sort and
        // for lower_bound.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    // With an equal prefix the shorter name sorts first: "AB" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Lines end at CR, LF or CR LF.
std::size_t LineEndIn(std::string_view text, std::size_t offset)
{
    std::size_t i = offset;
    // A lone CR ends a line as LF does.
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        ++i;
    return i;
}

std::string_view LineIn(std::string_view text, std::size_t offset)
{
    return text.substr(offset, LineEndIn(text, offset) - offset);
}

std::size_t NextLineIn(std::string_view text, std::size_t offset)
{
    std::size_t end = LineEndIn(text, offset);
    // A last line without a line end yields text.size(), which ends every loop over lines.
    if (end >= text.size())
        return text.size();
    // CR LF is stepped over as one line end.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        ++end;
    return end + 1;
}

}  // namespace

void IniFile::ParseText(std::string text)
{
    // Reset first: Index appends to the vectors, and old offsets would point into the wrong text.
    Reset();
    text_ = std::move(text);
    // A text grown by SetByLines may carry spare capacity; it is released here.
    text_.shrink_to_fit();
    Index();
}

void IniFile::Reset()
{
    blocks_.clear();
    sectionOrder_.clear();
    keyOrder_.clear();
    replaced_.clear();
    added_.clear();
    cleared_.clear();
    newSections_.clear();
    newSectionIndex_.clear();
}

std::string_view IniFile::LineAt(std::size_t offset) const
{
    return LineIn(text_, offset);
}

std::size_t IniFile::NextLine(std::size_t offset) const
{
    return NextLineIn(text_, offset);
}

std::size_t IniFile::BlockEnd(std::uint32_t block) const
{
    // A block ends where the next header starts, the last one at the end of the text.
    return block + 1 < blocks_.size() ? blocks_[block + 1].start : text_.size();
}

std::string_view IniFile::HeaderName(std::uint32_t block) const
{
    return std::string_view(text_).substr(blocks_[block].nameStart, blocks_[block].nameLength);
}

std::string_view IniFile::KeyName(const KeyRef& key) const
{
    // Up to the '=' only: the value may be long.
    std::size_t end = key.line;
    // A key line always holds '=', so the scan stops at it without reading or trimming the value.
    while (end < text_.size() && text_[end] != '=')
        ++end;
    return Trim(std::string_view(text_).substr(key.line, end - key.line));
}

void IniFile::Index()
{
    // Counted first, so that each index is allocated once at its size.
    std::size_t headers = 0;
    // The first pass only counts lines, so that each vector is reserved once.
    std::size_t keys = 0;
    for (std::size_t o = 0; o < text_.size(); o = NextLine(o)) {
        const LineKind kind = Classify(LineAt(o)).kind;
        headers += kind == LineKind::Header;
        keys += kind == LineKind::Key;
    }
    blocks_.reserve(headers + 1);
    sectionOrder_.reserve(headers);
    keyOrder_.reserve(keys);
    // Block 0 holds the lines before any header; it never enters sectionOrder_, so keys above the
    // first header cannot be found by any section name.
    blocks_.push_back({0, 0, 0});
    for (std::size_t o = 0; o < text_.size(); o = NextLine(o)) {
        const LineInfo info = Classify(LineAt(o));
        const LineKind kind = info.kind;
        if (kind == LineKind::Header) {
            sectionOrder_.push_back(static_cast<std::uint32_t>(blocks_.size()));
            // The name's offset comes from the view Classify returned, which points into text_.
            blocks_.push_back({static_cast<std::uint32_t>(o), static_cast<std::uint32_t>(info.name.data() - text_.data()),
                               static_cast<std::uint32_t>(info.name.size())});
        } else if (kind == LineKind::Key) {
            keyOrder_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(o)});
        }
    }
    // Equal names keep file order, so lower_bound finds the first of duplicate headers; only that
    // block's keys are ever read.
    std::sort(sectionOrder_.begin(), sectionOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const int order = CompareFolded(HeaderName(a), HeaderName(b));
        return order != 0 ? order < 0 : a < b;
    });
    // Ties by offset make the first of duplicate keys in a block the one FindKey returns.
    std::sort(keyOrder_.begin(), keyOrder_.end(), [this](const KeyRef& a, const KeyRef& b) {
        if (a.block != b.block)
            return a.block < b.block;
        const int order = CompareFolded(KeyName(a), KeyName(b));
        return order != 0 ? order < 0 : a.line < b.line;
    });
}

IniFile::Place IniFile::FindSection(std::string_view name) const
{
    const auto it = std::lower_bound(sectionOrder_.begin(), sectionOrder_.end(), name,
                                     [this](std::uint32_t block, std::string_view wanted) {
                                         return CompareFolded(HeaderName(block), wanted) < 0;
                                     });
    if (it != sectionOrder_.end() && CompareFolded(HeaderName(*it), name) == 0)
        return {true, false, *it};
    // The text's sections are searched first; a new section is created only for a name the text
    // lacks.
    const auto added = newSectionIndex_.find(Fold(name));
    if (added != newSectionIndex_.end())
        return {true, true, static_cast<std::uint32_t>(added->second)};
    return {};
}

const IniFile::KeyRef* IniFile::FindKey(std::uint32_t block, std::string_view folded) const
{
    const auto it = std::lower_bound(keyOrder_.begin(), keyOrder_.end(), folded,
                                     [this, block](const KeyRef& key, std::string_view wanted) {
                                         if (key.block != block)
                                             return key.block < block;
                                         return CompareFolded(KeyName(key), wanted) < 0;
                                     });
    if (it == keyOrder_.end() || it->block != block || CompareFolded(KeyName(*it), folded) != 0)
        return nullptr;
    return &*it;
}

const std::string* IniFile::FindAddedLine(const Added& added, const std::string& folded) const
{
    const auto it = added.keys.find(folded);
    return it == added.keys.end() ? nullptr : &added.lines[it->second];
}

std::string IniFile::CurrentLine(const KeyRef& key) const
{
    const auto it = replaced_.find(key.line);
    return it != replaced_.end() ? it->second : std::string(LineAt(key.line));
}

std::uint32_t IniFile::InsertionPoint(std::uint32_t block) const
{
    // Added lines go after the block's last key line, or after the header when the block is
    // cleared or has no keys. With keys at offsets 10 and 20, they go before the line after 20;
    // comments and blanks after the last key follow the added lines.
    std::size_t after = blocks_[block].start;  // the header
    if (!cleared_.count(block)) {
        const auto range = std::equal_range(keyOrder_.begin(), keyOrder_.end(), KeyRef{block, 0},
                                            [](const KeyRef& a, const KeyRef& b) { return a.block < b.block; });
        for (auto it = range.first; it != range.second; ++it)
            after = std::max<std::size_t>(after, it->line);
    }
    return static_cast<std::uint32_t>(NextLine(after));
}

std::optional<std::string> IniFile::KeyLine(std::string_view section, std::string_view key) const
{
    const Place place = FindSection(Trim(section));
    if (!place.found)
        return std::nullopt;
    const std::string folded = Fold(Trim(key));
    if (place.isNew) {
        const std::string* line = FindAddedLine(newSections_[place.index].keys, folded);
        return line ? std::optional<std::string>(*line) : std::nullopt;
    }
    // A key in the text hides an added one of the same name unless the block was cleared.
    if (!cleared_.count(place.index)) {
        if (const KeyRef* found = FindKey(place.index, folded))
            return CurrentLine(*found);
    }
    const auto added = added_.find(place.index);
    if (added != added_.end()) {
        if (const std::string* line = FindAddedLine(added->second, folded))
            return *line;
    }
    return std::nullopt;
}

bool IniFile::IsBlank() const
{
    return text_.find_first_not_of(" \t\r\n") == std::string::npos && newSections_.empty() && added_.empty() &&
           replaced_.empty();
}

std::string IniFile::Get(std::string_view section, std::string_view key) const
{
    const std::optional<std::string> line = KeyLine(section, key);
    if (!line)
        return std::string();
    // The value is unquoted before it is cut, so the 1023 units count the value without its
    // quotes.
    return std::string(CutValue(Unquote(Classify(*line).value)));
}

bool IniFile::Has(std::string_view section, std::string_view key) const
{
    return KeyLine(section, key).has_value();
}

bool IniFile::HasSection(std::string_view section) const
{
    return FindSection(Trim(section)).found;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    // Line breaks become spaces before trimming, so no name or value can split the line it is
    // written into.
    const std::string sectionName(Trim(ValidUtf8(NoLineBreaks(section))));
    const std::string keyName(Trim(ValidUtf8(NoLineBreaks(key))));
    const std::string line = keyName + "=" + EncodeValue(ValidUtf8(NoLineBreaks(value)));

    // The built line is classified again: a key ";a" gives a comment, and key "[a" with value "b]"
    // gives the header "[a=b]".
    const LineInfo info = Classify(line);
    if (info.kind != LineKind::Key) {
        // A key that starts a comment or, with its value, a header.
        SetByLines(sectionName, keyName, line);
        return;
    }
    const std::string folded = Fold(keyName);
    const Place place = FindSection(sectionName);
    if (!place.found) {
        newSectionIndex_.try_emplace(Fold(sectionName), newSections_.size());
        NewSection& s = newSections_.emplace_back();
        s.header = "[" + sectionName + "]";
        // The new section's first line takes index 0 under the name Classify reads back.
        s.keys.keys.try_emplace(Fold(info.name), 0);
        s.keys.lines.push_back(line);
        return;
    }
    Added* added = nullptr;
    if (place.isNew) {
        added = &newSections_[place.index].keys;
    } else {
        if (!cleared_.count(place.index)) {
            if (const KeyRef* found = FindKey(place.index, folded)) {
                replaced_[found->line] = line;  // a key found by name reads back under the same name
                return;
            }
        }
        // The insertion point is fixed when a block first gets an added line; later Sets append
        // there without moving it.
        const auto [it, inserted] = added_.try_emplace(place.index);
        if (inserted)
            it->second.at = InsertionPoint(place.index);
        added = &it->second;
    }
    if (const auto it = added->keys.find(folded); it != added->keys.end()) {
        added->lines[it->second] = line;
        return;
    }
    // Filed under the name it reads back as: "a=b" as a key makes a key "a".
    added->keys.try_emplace(Fold(info.name), added->lines.size());
    added->lines.push_back(line);
}

std::string IniFile::Compose(std::string_view lineEnd) const
{
    std::string out;
    out.reserve(text_.size() + text_.size() / 4 + 64);
    const auto emit = [&](std::string_view line) {
        out += line;
        out += lineEnd;
    };
    // A map orders the insertion points by offset, so they merge with the text in one forward
    // pass.
    std::map<std::uint32_t, const Added*> inserts;
    for (const auto& [block, added] : added_)
        if (!added.lines.empty())
            inserts.emplace(added.at, &added);
    auto insert = inserts.begin();
    auto replaced = replaced_.begin();
    std::uint32_t block = 0;
    bool cleared = cleared_.count(0) != 0;
    for (std::size_t o = 0; o < text_.size(); o = NextLine(o)) {
        // Lines for an offset are emitted before the text's line at it; those at text_.size() come
        // out after the loop.
        for (; insert != inserts.end() && insert->first <= o; ++insert)
            for (const std::string& line : insert->second->lines)
                emit(line);
        // A header line starts the next block, and with it that block's cleared state.
        if (block + 1 < blocks_.size() && blocks_[block + 1].start <= o) {
            ++block;
            cleared = cleared_.count(block) != 0;
        }
        const std::string_view line = LineAt(o);
        // replaced_ is ordered by offset like o, so it is walked alongside the text.
        while (replaced != replaced_.end() && replaced->first < o)
            ++replaced;
        // A cleared block drops only its own key lines; its header, comments and blank lines stay.
        if (cleared && Classify(line).kind == LineKind::Key)
            continue;
        if (replaced != replaced_.end() && replaced->first == o)
            emit(replaced->second);
        else
            emit(line);
    }
    for (; insert != inserts.end(); ++insert)
        for (const std::string& line : insert->second->lines)
            emit(line);
    // New sections come last, in the order they were created.
    for (const NewSection& section : newSections_) {
        emit(section.header);
        for (const std::string& line : section.keys.lines)
            emit(line);
    }
    return out;
}

bool IniFile::SameName(std::string_view a, std::string_view b)
{
    return zuvo::SameName(Trim(a), Trim(b));
}

std::vector<IniFile::Line> IniFile::Lines() const
{
    // Built from the composed text, so sections and keys reflect every edit; the section changes
    // on the header line itself, which therefore stands in its own.
    const std::string text = Text();
    std::vector<Line> lines;
    std::string section;
    for (std::size_t o = 0; o < text.size(); o = NextLineIn(text, o)) {
        const std::string_view line = LineIn(text, o);
        const LineInfo info = Classify(line);
        if (info.kind == LineKind::Header)
            section = std::string(info.name);
        Line& out = lines.emplace_back();
        out.section = section;
        out.header = info.kind == LineKind::Header;
        if (info.kind == LineKind::Key)
            out.key = std::string(info.name);
        out.text = std::string(line);
    }
    return lines;
}

void IniFile::SetByLines(const std::string& section, const std::string& key, const std::string& line)
{
    // Composing with "\n" turns every CR or CR LF line end into LF; the reparse replaces the index
    // and drops all edit records, which are now part of the text.
    std::string text = Compose("\n");
    std::size_t header = std::string::npos;
    // The scan stops at the first matching header, the same section FindSection would pick.
    for (std::size_t o = 0; o < text.size() && header == std::string::npos; o = NextLineIn(text, o)) {
        const LineInfo info = Classify(LineIn(text, o));
        if (info.kind == LineKind::Header && SameName(info.name, section))
            header = o;
    }
    if (header == std::string::npos) {
        text += "[" + section + "]\n" + line + "\n";
        ParseText(std::move(text));
        return;
    }
    std::size_t insertAt = NextLineIn(text, header);
    for (std::size_t o = insertAt; o < text.size(); o = NextLineIn(text, o)) {
        const std::string_view current = LineIn(text, o);
        const LineInfo info = Classify(current);
        if (info.kind == LineKind::Header)
            break;
        if (info.kind == LineKind::Key) {
            // The first key line of that name is replaced; otherwise insertAt moves past each key
            // line, so the line goes after the last key, or right after the header when there is
            // none.
            if (SameName(info.name, key)) {
                text.replace(o, current.size(), line);
                ParseText(std::move(text));
                return;
            }
            insertAt = NextLineIn(text, o);
        }
    }
    text.insert(insertAt, line + "\n");
    ParseText(std::move(text));
}

void IniFile::ClearSection(std::string_view section)
{
    const Place place = FindSection(Trim(section));
    if (!place.found)
        return;
    if (place.isNew) {
        // A new section keeps its header and loses its keys.
        Added& added = newSections_[place.index].keys;
        added.lines.clear();
        added.keys.clear();
        return;
    }
    // The header stays; the other lines keep their order, now after any key set later.
    const std::uint32_t block = place.index;
    cleared_.insert(block);
    // Replacements inside the block are dropped, since its key lines are no longer written.
    replaced_.erase(replaced_.lower_bound(blocks_[block].start),
                    replaced_.lower_bound(static_cast<std::uint32_t>(BlockEnd(block))));
    if (const auto it = added_.find(block); it != added_.end()) {
        it->second.lines.clear();
        it->second.keys.clear();
        // Recomputed with the block now cleared, so later keys go right after the header.
        it->second.at = InsertionPoint(block);
    }
}

}  // namespace zuvo
