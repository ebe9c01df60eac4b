// What the PostgreSQL module of the site book (libSiteBookPg.so) gives the
// book: libpq's own reading of a connection string, and a store on a server.
// The module alone links libpq; a program loads it only for a PostgreSQL book.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "sites/Store.h"

namespace zuvo::sites::detail {

constexpr const char* kPgModuleFile = "libSiteBookPg.so";
constexpr const char* kPgEntrySymbol = "zuvo_site_book_pg";
// Raised whenever PgEntry changes, so that a module of another build is refused.
constexpr int kPgEntryVersion = 1;

struct PgEntry {
    int version = kPgEntryVersion;
    // True when libpq reads text as a connection string (a URL or key/value
    // pairs), or when word is one of libpq's connection keywords.
    bool (*parses)(const std::string& text) = nullptr;
    bool (*isKeyword)(const std::string& word) = nullptr;
    // A session on the server text names; every wait ends within bound.
    Result<std::unique_ptr<Store>> (*open)(const std::string& text, std::chrono::milliseconds bound) = nullptr;
};

using PgEntryFunction = const PgEntry* (*)();

// The module's entry, loaded on first use from the folders the line module
// is looked for in; nullptr with why when it cannot be had.
const PgEntry* PostgresSupport(std::string& why);

}  // namespace zuvo::sites::detail
