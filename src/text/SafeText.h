// Text that leaves the program for a spreadsheet or a terminal, made safe
// for where it goes.
#pragma once

#include <string>
#include <string_view>

namespace zuvo {

// One CSV cell (RFC 4180): quoted when it holds a comma, a quote or a line
// break. A cell that begins with '=', '+', '-', '@', a tab or a carriage
// return gets a leading apostrophe first, so that no spreadsheet takes it
// for a formula. Other control characters (ESC, DEL, C1) are written as
// TerminalText writes them.
std::string CsvCell(std::string_view text);

// UTF-8 text for a terminal: control characters (C0, DEL, C1) and bytes that
// are no UTF-8 are shown escaped (\t, \n, \r, \xNN, \u0085), so that nothing
// read from a file, a port name or the receiver can move the cursor, change
// colours or clear the screen.
std::string TerminalText(std::string_view text);
// The same, added to the end of out: a long listing builds its lines in one
// buffer.
void AppendTerminalText(std::string& out, std::string_view text);

// A JSON string literal: valid JSON and valid UTF-8 whatever the bytes are.
// Control characters are \u escaped; a byte that is no UTF-8 is written as the
// text \xNN (its value in hexadecimal), as TerminalText shows it.
std::string JsonString(std::string_view text);

}  // namespace zuvo
