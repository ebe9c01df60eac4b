// Loads the PostgreSQL module of the site book once, on first use.
#include <dlfcn.h>

#include <mutex>

#include "os/ModuleFile.h"
#include "sites/BookText.h"
#include "sites/PgEntry.h"
#include "sites/Waits.h"

namespace zuvo::sites::detail {

namespace {

struct Loaded {
    const PgEntry* entry = nullptr;
    std::string why;
};

Loaded Load()
{
    const os::ModuleSearch search = os::FindModule(kPgModuleFile, {}, os::ModuleDirs(os::ExecutableDir()));
    const std::string missing = "PostgreSQL books need " + std::string(kPgModuleFile) + ", which is not installed (" +
                                search.LookedText() + ")";
    if (search.found.empty())
        return {nullptr, missing};
    const zuvo::Result<void*> opened = os::OpenModule(search.found);
    if (!opened.Ok())
        return {nullptr, "cannot load " + search.found + ": " + opened.text};
    // The module stays loaded: stores made by it live to the program's end.
    const auto function = reinterpret_cast<PgEntryFunction>(dlsym(opened.value, kPgEntrySymbol));
    const PgEntry* entry = function ? function() : nullptr;
    if (!entry || entry->version != kPgEntryVersion)
        return {nullptr, search.found + " belongs to another build of this program"};
    return {entry, {}};
}

}  // namespace

const PgEntry* PostgresSupport(std::string& why)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = Load(); });
    why = loaded.why;
    return loaded.entry;
}

Result<std::unique_ptr<Store>> OpenPostgres(const std::string& text)
{
    std::string why;
    const PgEntry* entry = PostgresSupport(why);
    if (!entry)
        return {Status{Outcome::Failed, "cannot reach the site book " + MaskBook(text).shown + ": " + why}, nullptr};
    return entry->open(text, WaitBound());
}

}  // namespace zuvo::sites::detail

namespace zuvo::sites {

bool IsServerBook(const std::string& where)
{
    if (detail::IsUrlForm(where))
        return true;
    if (!detail::LooksLikeKeyValue(where))
        return false;
    // A string libpq reads, or one that starts with a key of its own, is a
    // server's; never a file's name. Without the module it is taken as one
    // too, and refused as a book that cannot be reached.
    std::string why;
    const detail::PgEntry* entry = detail::PostgresSupport(why);
    return !entry || entry->parses(where) || entry->isKeyword(detail::FirstKeyword(where));
}

}  // namespace zuvo::sites
