#include "sites/SiteBook.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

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
    return "read";
}

Result<std::unique_ptr<SiteBook>> SiteBook::Open(const std::string& where, Missing missing)
{
    if (where.find_first_not_of(" \t\n") == std::string::npos)
        return {Status::Refused("no site book named"), nullptr};
    // A new file is made whole under another name first, so that no program
    // ever opens a half-made book.
    const auto prepare = [](std::unique_ptr<detail::Store> store) { return detail::Migrate(*store, Missing::Create); };
    Result<std::unique_ptr<detail::Store>> store =
        IsServerBook(where) ? detail::OpenPostgres(where) : detail::OpenSqlite(where, missing, prepare);
    if (!store.Ok())
        return {Status(store), nullptr};
    return detail::MakeBook(std::move(store.value), missing);
}

std::string DefaultBookPath()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/zuvo/sites.db";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
            home = found->pw_dir;
    }
    return std::string(home ? home : "") + "/.local/share/zuvo/sites.db";
}

}  // namespace zuvo::sites
