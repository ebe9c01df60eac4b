// The site book as the commands use it: named by --sites, ZUVO_SITES or the
// default file; a snapshot stored after read, write and learn with --site,
// through the site's port; a snapshot as a side of diff.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/Session.h"
#include "config/IniFile.h"
#include "sites/SiteBook.h"
#include "text/SafeText.h"

namespace zuvo::cli {

// A site's name in a message: quoted, safe on a terminal.
inline std::string QuotedName(const std::string& name)
{
    return "\"" + TerminalText(name) + "\"";
}

// --sites, else ZUVO_SITES, else the default file.
std::string SiteBookName(const Args& args);

// Refused is the user's to fix (a thrown FileError: exit 2); a book out of
// reach is like a receiver that does not answer (runtime_error: exit 1).
void CheckBook(const Status& status);
template <class T>
T CheckedBook(Result<T> result)
{
    CheckBook(result);
    return std::move(result.value);
}

std::unique_ptr<sites::SiteBook> OpenSiteBook(const Args& args, sites::Missing missing);

// The site --site names, found in its book before the receiver is touched,
// and the port to reach it through: --port when given (refused when it is
// not the site's, unless --new-port), else the site's. Nothing without --site.
struct SiteTarget {
    std::unique_ptr<sites::SiteBook> book;
    sites::Site site;
    std::string port;  // "" for a simulated receiver
    bool newPort = false;
    std::string comment;  // --comment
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

// Whole or not at all (a temporary file beside path, then renamed over
// it); throws FileError.
void WriteFileWhole(const std::string& path, const std::string& bytes);

// site import and site export.
int SiteImport(const Args& args);
int SiteExport(const Args& args);

// "-" for an empty field; every field of the book through TerminalText.
std::string Shown(const std::string& text);

}  // namespace zuvo::cli
