/*
 * Turns a snapshot kind into its stored name, opens a book on a PostgreSQL server or in an SQLite
 * file according to the string given, and gives the default file path.
 */
#include "sites/SiteBook.h"

#include <ctime>

#include "os/UserFolders.h"
#include "sites/Book.h"

namespace zuvo::sites {

const char* KindName(SnapshotKind kind)
{
    switch (kind) {
    case SnapshotKind::Read:
        return "read";
    case SnapshotKind::Write:
        return "write";
    case SnapshotKind::Learn:
        return "learn";
    case SnapshotKind::Import:
        return "import";
    case SnapshotKind::Check:
        return "check";
    }
    // Reached only by a value outside the five kinds, such as a cast integer; it is named "read".
    return "read";
}

Result<std::unique_ptr<SiteBook>> SiteBook::Open(const std::string& where, Missing missing)
{
    // A string of only spaces, tabs and newlines is refused before any store is opened.
    if (where.find_first_not_of(" \t\n") == std::string::npos)
        return {Status::Refused("no site book named"), nullptr};
    // A new file is made whole under another name first, so that no program
    // ever opens a half-made book.
    const auto prepare = [](std::unique_ptr<detail::Store> store) { return detail::Migrate(*store, Missing::Create); };
    // Only the SQLite path gets prepare, which always migrates with Missing::Create; the caller's
    // missing is passed on separately.
    Result<std::unique_ptr<detail::Store>> store =
        IsServerBook(where) ? detail::OpenPostgres(where) : detail::OpenSqlite(where, missing, prepare);
    if (!store.Ok())
        return {Status(store), nullptr};
    return detail::MakeBook(std::move(store.value), missing);
}

std::string DefaultBookPath()
{
    const std::string data = os::DataHome();
    // An empty DataHome gives "/.local/share/zuvo/sites.db", a path from the root.
    return (data.empty() ? std::string("/.local/share") : data) + "/zuvo/sites.db";
}

}  // namespace zuvo::sites
