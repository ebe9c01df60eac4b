// The site book as the commands use it: named by --sites, ZUVO_SITES or the
// default file; a snapshot stored after read, write and learn with --site;
// a snapshot as a side of diff.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/Session.h"
#include "config/IniFile.h"
#include "sites/SiteBook.h"

namespace zuvo::cli {

// --sites, else ZUVO_SITES, else the default file.
std::string SiteBookName(const Args& args);

// The book, or a thrown FileError (refused: exit 2) or runtime_error (the
// book cannot be reached: exit 1).
std::unique_ptr<sites::SiteBook> OpenSiteBook(const Args& args, sites::Missing missing);

// The site --site names, found in its book before the receiver is touched;
// nothing without --site.
struct SiteTarget {
    std::unique_ptr<sites::SiteBook> book;
    std::string name;
};
std::optional<SiteTarget> SiteToStore(const Args& args);

// What the session's tables hold as the site's next snapshot; the exit status.
// held: what the receiver now holds when this run changed it ("the receiver
// holds FILE (verified)"); a snapshot not stored then is told beside it and
// gives kExitNotStored.
int StoreSnapshot(Session& session, SiteTarget& target, sites::SnapshotKind kind, const std::string& held = {});

// "site:NAME" or "site:NAME@N".
bool IsSiteSide(const std::string& text);
// The snapshot such a side names; nothing (the reason on standard error)
// when it cannot be had.
std::optional<IniFile> LoadSiteSnapshot(const Args& args, const std::string& side);

}  // namespace zuvo::cli
