// The entry of libSiteBookPg.so: libpq's reading of a connection string and
// the store (PostgresStore.cpp).
#include <libpq-fe.h>

#include "sites/PgEntry.h"

namespace zuvo::sites::detail {

Result<std::unique_ptr<Store>> ConnectPostgres(const std::string& text, std::chrono::milliseconds bound);

namespace {

// Only whether libpq parses the string matters; both the options and the error message are freed.
bool Parses(const std::string& text)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    PQfreemem(error);
    if (!options)
        return false;
    PQconninfoFree(options);
    return true;
}

bool IsKeyword(const std::string& word)
{
    bool found = false;
    // Matches word against each keyword in libpq's default option list; when the list cannot be
    // had, nothing matches.
    if (PQconninfoOption* defaults = PQconndefaults()) {
        for (PQconninfoOption* option = defaults; option->keyword; ++option)
            found = found || word == option->keyword;
        PQconninfoFree(defaults);
    }
    return found;
}

const PgEntry kEntry{kPgEntryVersion, &Parses, &IsKeyword, &ConnectPostgres};

}  // namespace

}  // namespace zuvo::sites::detail

// The exported, unmangled symbol the loader looks up. It hands out the address of the static
// entry, which the loader checks against its own version.
extern "C" __attribute__((visibility("default"))) const zuvo::sites::detail::PgEntry* zuvo_site_book_pg()
{
    return &zuvo::sites::detail::kEntry;
}
