// Initialisation files read and written the way the Windows profile functions
// do: case-insensitive names, trimmed blanks, first key wins, 1,023-character
// values, other lines kept as they stand.
#pragma once

#include <string>
#include <string_view>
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
    std::vector<std::string> lines_;  // UTF-8, without line ends
    Encoding encoding_ = Encoding::Ansi;
};

}  // namespace zuvo
