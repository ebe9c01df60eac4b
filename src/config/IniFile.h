// Initialisation files read and written the way the Windows profile functions
// do: case-insensitive names, trimmed blanks, first key wins, 1,023-character
// values, other lines left as they stand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text/Status.h"

namespace zuvo {

class IniFile {
public:
    enum class Encoding { Ansi, Utf8, Utf8Bom, Utf16LE, Utf16BE };
    static constexpr std::size_t kMaxValue = 1023;

    // A missing or unreadable file loads as empty (and Failed); a new file is ANSI.
    Status Load(const std::string& path);
    void Parse(std::string_view bytes);

    // "" when the section or key is missing.
    std::string Get(std::string_view section, std::string_view key) const;
    bool Has(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;
    // Line breaks in values cannot end the line: they are replaced.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    void ClearSection(std::string_view section);

    // Writes atomically (temporary file in the same folder, then rename).
    Status Save(const std::string& path);
    std::string Serialize();  // bytes as Save writes them

    // The text with every edit applied, UTF-8, each line ended by "\n":
    // two files with the same text and encoding save the same bytes.
    std::string Text() const { return Compose("\n"); }
    // The lines of Text(), each with the section it stands in ("" before the
    // first header; a header stands in its own) and, for a key line, its key
    // name (trimmed).
    struct Line {
        std::string section;
        std::optional<std::string> key;
        bool header = false;
        std::string text;
    };
    std::vector<Line> Lines() const;

    // Section and key names match as the profile functions match them.
    static bool SameName(std::string_view a, std::string_view b);

    Encoding GetEncoding() const { return encoding_; }
    // Nothing but blanks and line ends: nothing to lose by replacing it.
    bool IsBlank() const;

private:
    // The text is kept as it was read (UTF-8, its own line ends) and only
    // indexed: a file of millions of short lines costs a few bytes a line,
    // not a string each. Edits are kept beside it and laid over it on output.
    //
    // Blocks run from one header line to the next; block 0 holds the lines
    // before any header.
    struct KeyRef {
        std::uint32_t block;
        std::uint32_t line;  // offset of the key's line in text_
    };
    struct Block {
        std::uint32_t start;       // offset of its first line (the header)
        std::uint32_t nameStart;   // the header's name, as an offset and a length,
        std::uint32_t nameLength;  // so that a long header line is not read again
    };
    // Key lines added to a block: they go after its last key line (after the
    // header once it is cleared), in the order they were added.
    struct Added {
        std::uint32_t at = 0;  // offset of the line they go before (text_.size(): the end)
        std::vector<std::string> lines;
        std::map<std::string, std::size_t> keys;  // folded name to its first line
    };
    // A section the text does not have, added at the end.
    struct NewSection {
        std::string header;
        Added keys;
    };
    // Where a section was found: a block of the text or a new section.
    struct Place {
        bool found = false;
        bool isNew = false;
        std::uint32_t index = 0;
    };

    void Reset();
    void Index();
    std::string_view LineAt(std::size_t offset) const;
    std::size_t NextLine(std::size_t offset) const;
    std::size_t BlockEnd(std::uint32_t block) const;
    std::string_view HeaderName(std::uint32_t block) const;
    std::string_view KeyName(const KeyRef& key) const;
    Place FindSection(std::string_view name) const;
    // The first key line of a block with that folded name, or nullptr.
    const KeyRef* FindKey(std::uint32_t block, std::string_view folded) const;
    // The line a key reads from, or nullptr.
    const std::string* FindAddedLine(const Added& added, const std::string& folded) const;
    std::string CurrentLine(const KeyRef& key) const;
    // The line a key reads from, every edit applied; nothing when it is missing.
    std::optional<std::string> KeyLine(std::string_view section, std::string_view key) const;
    std::uint32_t InsertionPoint(std::uint32_t block) const;
    // The whole file, every edit applied, each line followed by lineEnd.
    std::string Compose(std::string_view lineEnd) const;
    void ParseText(std::string text);
    // Set the slow way, by the lines, for a key that does not make a key line.
    void SetByLines(const std::string& section, const std::string& key, const std::string& line);

    std::string text_;
    std::vector<Block> blocks_;
    std::vector<std::uint32_t> sectionOrder_;  // blocks 1.. by folded name, then by number
    std::vector<KeyRef> keyOrder_;             // by block, folded name, then offset

    std::map<std::uint32_t, std::string> replaced_;  // key line offset to its new line
    std::map<std::uint32_t, Added> added_;           // by block
    std::set<std::uint32_t> cleared_;                // blocks whose own key lines are gone
    std::vector<NewSection> newSections_;
    std::map<std::string, std::size_t> newSectionIndex_;  // folded name to the first of them

    Encoding encoding_ = Encoding::Ansi;
};

}  // namespace zuvo
