// How a book's name is shown: the passwords a PostgreSQL connection string
// may hold, in a URL or in key/value form, are masked wherever it is told.
// Pure text work, shared by the book and its PostgreSQL module.
#pragma once

#include <string>
#include <vector>

namespace zuvo::sites::detail {

// postgresql:// or postgres://, as libpq tells a URL.
bool IsUrlForm(const std::string& where);
// Starts as a key/value connection string does: a word, then '='.
bool LooksLikeKeyValue(const std::string& where);
// That first word ("" when there is none).
std::string FirstKeyword(const std::string& where);

struct MaskedBook {
    std::string shown;                 // every password-like value as ***
    std::vector<std::string> secrets;  // what was masked, as written
};
// Masks the password of a URL's user part (whatever it holds up to the last
// '@': '/', '#' and '?' too), and the value of every parameter or key whose
// name, percent-decoded, holds "password" (password, sslpassword ...). A
// value that runs on past what libpq would take is masked to the next key.
MaskedBook MaskBook(const std::string& where);

// text with every secret masked, and each quoted part of it that overlaps a
// secret (libpq quotes what it could not parse) masked too.
std::string Scrub(std::string text, const std::vector<std::string>& secrets);

}  // namespace zuvo::sites::detail
