// The site book: every site's receiver configurations with their history,
// in one SQLite file or on a shared PostgreSQL server. Every call returns
// its outcome and a text; nothing is thrown across this layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/Status.h"

namespace zuvo::sites {

// Refused (Status.h): what was asked cannot be (no such site, a name taken,
// a file that is no site book); Failed: the book could not be read or
// written (a server down, a file locked too long, a full disk).

struct Site {
    std::string name;  // unique as people read it (see NameKey)
    std::string address;
    std::string note;
    std::string created;  // UTC, "YYYY-MM-DDTHH:MM:SSZ", as every time of the book
    int snapshots = 0;
    std::string lastTime;  // of the latest snapshot, "" with none
    std::string contact;
    std::string phone;
    std::string port;  // where its receiver is reached, "" when not known yet
    // The last time a receiver was read for this site, stored or not (a
    // read-out like the latest snapshot adds no copy).
    std::string seenTime, seenUser, seenPort;
};

// What site set changes; a field not given stays.
struct SiteChanges {
    std::optional<std::string> name, address, note, contact, phone, port;
};

enum class SnapshotKind { Read, Write, Learn, Import, Check };
const char* KindName(SnapshotKind kind);  // "read", "write", "learn", "import", "check"

struct SnapshotInfo {
    int number = 0;  // 1, 2, 3 ... per site
    std::string time;
    std::string user;
    std::string kind;
    std::string version;  // the receiver's, "" when not known
    std::string port;     // the port it came through, "" for an import
    std::string host;     // the computer that stored it
    std::string comment;
};

struct Snapshot {
    SnapshotInfo info;
    std::string text;  // the configuration file's exact bytes
};

struct NewSnapshot {
    SnapshotKind kind = SnapshotKind::Read;
    std::string version;
    std::string text;
    std::string port;
    std::string comment;
    // The receiver is now reached at port: the site's port becomes it.
    bool newPort = false;
};

// Where a snapshot went: a text like the latest one is not stored again
// (fresh false, number the latest's); the site is marked seen either way.
struct Stored {
    int number = 0;
    bool fresh = true;
};

// What of each site a list gives.
enum class ListFields {
    All,
    Line,  // name, address, port, snapshots, latest and last seen time; the rest stay empty
};

// A page of the list, in the order of the names as people read them.
struct ListQuery {
    std::string pattern;  // matched in name or address, case and accents folded
    int limit = 0;        // 0: all
    int offset = 0;
    ListFields fields = ListFields::All;
};

// A missing file book is made only where it is to be written to.
enum class Missing { Create, Refuse };

class SiteBook {
public:
    virtual ~SiteBook() = default;

    // where: a path, or a PostgreSQL connection string: a postgresql://
    // (postgres://) URL or libpq's key/value pairs. An existing file that is
    // no site book is refused and left untouched. Every wait for the book
    // (a lock another program holds, a server that does not answer) ends
    // within 10 s, or ZUVO_SITES_WAIT seconds, with the reason.
    static Result<std::unique_ptr<SiteBook>> Open(const std::string& where, Missing missing);

    // The book as it may be shown: a URL's password is masked.
    virtual std::string Where() const = 0;

    // Refused when the name is taken or cannot name a site.
    virtual Status AddSite(const Site& site) = 0;
    // Changes what is given; Refused when the new name is taken.
    virtual Status ChangeSite(const std::string& name, const SiteChanges& changes) = 0;
    virtual Result<std::vector<Site>> ListSites() = 0;
    // Each site of the page in turn, as the rows come: nothing held. each
    // must not use the book while the sites come.
    virtual Status EachSite(const ListQuery& query, const std::function<void(const Site&)>& each) = 0;
    // name as typed: folded as NameKey folds it, an exact match first.
    virtual Result<Site> FindSite(const std::string& name) = 0;
    // Oldest first.
    virtual Result<std::vector<SnapshotInfo>> History(const std::string& name) = 0;
    // Stored whole or not at all, under the next number; a text like the
    // latest one is not stored again.
    virtual Result<Stored> AddSnapshot(const std::string& name, const NewSnapshot& snapshot) = 0;
    // The latest without a number.
    virtual Result<Snapshot> GetSnapshot(const std::string& name, std::optional<int> number) = 0;
    // The site and all its snapshots.
    virtual Status RemoveSite(const std::string& name) = 0;
};

// The book a program uses when none is named: $XDG_DATA_HOME/zuvo/sites.db
// (~/.local/share/zuvo/sites.db).
std::string DefaultBookPath();

// A PostgreSQL book: a URL, or a string libpq reads as key/value pairs or
// that starts with one of its keys; never taken as a file's name. Only such
// a string loads the PostgreSQL module.
bool IsServerBook(const std::string& where);
// The book's name with every password-like value (user:PASSWORD@, password=,
// sslpassword=, percent-encoded names) masked.
std::string MaskPassword(const std::string& where);

// A name as it is stored: NFC, without spaces around it. Refused when it
// cannot name a site: empty, no UTF-8, control or invisible format
// characters, over kNameLimit characters, or ending in @ and digits (NAME@N
// names a snapshot).
constexpr int kNameLimit = 200;
Result<std::string> NormalName(const std::string& name);
// Why a text cannot name a site, or "" when it can.
std::string NameProblem(const std::string& name);
// Two names are the same site when their keys are equal: case and width
// folded (NFKC case fold), accents kept.
std::string NameKey(const std::string& name);
// What search and order compare: the key with accents dropped, so "weiss"
// finds "Weiß" and "muller" "Müller".
std::string SearchKey(const std::string& text);

// "NAME@N" into the name and the number; "NAME" alone gives no number.
struct SnapshotRef {
    std::string name;
    std::optional<int> number;
};
SnapshotRef ParseSnapshotRef(const std::string& text);

}  // namespace zuvo::sites
