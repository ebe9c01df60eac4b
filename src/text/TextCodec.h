// Texts are UTF-8 inside the program; files and the communication module use
// the ANSI code page (Windows-1252 unless the user names another).
#pragma once

#include <string>
#include <string_view>

namespace zuvo {

// Code page name as iconv knows it, e.g. "CP1252", "CP1250", "CP1255".
void SetAnsiCodePage(const std::string& name);  // unknown names keep the current one
std::string AnsiCodePage();

// Unconvertible characters become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
// Returns false when some character has no representation in the code page.
bool Utf8ToAnsiExact(std::string_view utf8, std::string& out);
std::string AnsiToUtf8(std::string_view ansi);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
bool IsValidUtf8(std::string_view bytes);
// The bytes as UTF-8, each sequence that is not replaced as the UTF-16 conversion replaces it.
std::string ValidUtf8(std::string_view bytes);

}  // namespace zuvo
