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
    if (where.empty())
        return {Status::Refused("no site book named"), nullptr};
    // A new file is made whole under another name first, so that no program
    // ever opens a half-made book.
    const auto prepare = [](std::unique_ptr<detail::Store> store) { return detail::Migrate(*store, Missing::Create); };
    Result<std::unique_ptr<detail::Store>> store =
        IsServerUrl(where) ? detail::OpenPostgres(where) : detail::OpenSqlite(where, missing, prepare);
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

bool IsServerUrl(const std::string& where)
{
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::string MaskPassword(const std::string& where)
{
    if (!IsServerUrl(where))
        return where;
    std::string masked = where;
    const std::size_t start = masked.find("://") + 3;
    const std::size_t end = std::min(masked.find_first_of("/?#", start), masked.size());
    if (const std::size_t at = masked.rfind('@', end - 1); at != std::string::npos && at >= start && at < end) {
        if (const std::size_t colon = masked.find(':', start); colon < at)
            masked.replace(colon + 1, at - colon - 1, "***");
    }
    // A password may come as a parameter too.
    for (std::size_t at = masked.find('?'); at != std::string::npos && at < masked.size();
         at = masked.find('&', at + 1)) {
        const std::size_t key = at + 1;
        if (masked.compare(key, 9, "password=") == 0) {
            const std::size_t value = key + 9;
            const std::size_t stop = std::min(masked.find('&', value), masked.size());
            masked.replace(value, stop - value, "***");
        }
    }
    return masked;
}

}  // namespace zuvo::sites
