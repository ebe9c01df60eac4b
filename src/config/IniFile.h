// Initialisation files read and written the way the Windows profile functions
// do: case-insensitive names, trimmed blanks, first key wins, 1,023-character
// values, other lines kept as they stand.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuvo {

class IniFile {
public:
    enum class Encoding { Ansi, Utf8, Utf8Bom, Utf16LE, Utf16BE };
    static constexpr std::size_t kMaxValue = 1023;

    // A missing or unreadable file loads as empty (error set); a new file is ANSI.
    bool Load(const std::string& path, std::string* error = nullptr);
    void Parse(std::string_view bytes);

    // "" when the section or key is missing.
    std::string Get(std::string_view section, std::string_view key) const;
    bool Has(std::string_view section, std::string_view key) const;
    // Line breaks in values cannot end the line: they are replaced.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    void ClearSection(std::string_view section);

    // Writes atomically (temporary file in the same folder, then rename).
    bool Save(const std::string& path, std::string* error = nullptr);
    std::string Serialize();  // bytes as Save writes them

    Encoding GetEncoding() const { return encoding_; }

private:
    // The lines (UTF-8, without line ends) from one header to the next; the
    // first block holds the lines before any header. Split so that a new key,
    // which goes after the last key of its section, is a push_back: head runs
    // from the header to the last key line, tail holds the lines after it.
    struct Section {
        std::vector<std::string> head;
        std::vector<std::string> tail;
        // Name (A to Z folded) of each key to its first line in head.
        std::unordered_map<std::string, std::size_t> keys;
    };

    void Clear();
    void Build(std::vector<std::string> lines);
    std::vector<std::string> Lines() const;
    // Index of the first block with a header of that name, or npos.
    std::size_t FindSection(std::string_view name) const;
    // Set the slow way, by the lines, for a key that does not make a key line.
    void SetByLines(const std::string& section, const std::string& key, const std::string& line);

    std::vector<Section> sections_;
    // Name (A to Z folded) of each section to its first block.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
    Encoding encoding_ = Encoding::Ansi;
};

}  // namespace zuvo
