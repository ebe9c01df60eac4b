// Texts are UTF-8 inside the program; files and the communication module use
// the ANSI code page (Windows-1252 unless the user names another).
#pragma once

#include <string>
#include <string_view>

namespace zuvo {

// The code page of files and the line, as iconv names it. A caller with
// another one ("CP1250", "CP1255") passes it; an unknown name converts
// nothing (bytes pass as they are, the upper half as replacement characters).
inline constexpr std::string_view kAnsiCodePage = "CP1252";

// Unconvertible characters become '?'.
std::string Utf8ToAnsi(std::string_view utf8, std::string_view codePage = kAnsiCodePage);
// Returns false when some character has no representation in the code page.
bool Utf8ToAnsiExact(std::string_view utf8, std::string& out, std::string_view codePage = kAnsiCodePage);
std::string AnsiToUtf8(std::string_view ansi, std::string_view codePage = kAnsiCodePage);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
bool IsValidUtf8(std::string_view bytes);
// The bytes as UTF-8, each sequence that is not replaced as the UTF-16 conversion replaces it.
std::string ValidUtf8(std::string_view bytes);

}  // namespace zuvo
