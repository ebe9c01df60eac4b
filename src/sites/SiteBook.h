// The site book: every site's receiver configurations with their history,
// in one SQLite file or on a shared PostgreSQL server. Every call returns
// its outcome and a text; nothing is thrown across this layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::sites {

// Refused: what was asked cannot be (no such site, a name taken, a file that
// is no site book); Failed: the book could not be read or written (a server
// down, a file locked too long, a full disk).
enum class Outcome { Done, Refused, Failed };

struct Status {
    Outcome outcome = Outcome::Done;
    std::string text;
    bool Ok() const { return outcome == Outcome::Done; }
};

template <class T>
struct Result {
    Status status;
    T value{};
    bool Ok() const { return status.Ok(); }
};

struct Site {
    std::string name;  // unique, any Unicode
    std::string address;
    std::string note;
    std::string created;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    int snapshots = 0;
    std::string lastTime;  // of the latest snapshot, "" with none
};

enum class SnapshotKind { Read, Write, Learn, Import };
const char* KindName(SnapshotKind kind);  // "read", "write", "learn", "import"

struct SnapshotInfo {
    int number = 0;  // 1, 2, 3 ... per site
    std::string time;
    std::string user;
    std::string kind;
    std::string version;  // the receiver's, "" when not known
};

struct Snapshot {
    SnapshotInfo info;
    std::string text;  // the configuration file's exact bytes
};

struct NewSnapshot {
    SnapshotKind kind = SnapshotKind::Read;
    std::string version;
    std::string text;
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
    virtual Result<std::vector<Site>> ListSites() = 0;
    virtual Result<Site> FindSite(const std::string& name) = 0;
    // Oldest first.
    virtual Result<std::vector<SnapshotInfo>> History(const std::string& name) = 0;
    // Stored whole or not at all, under the next number, which is returned.
    virtual Result<int> AddSnapshot(const std::string& name, const NewSnapshot& snapshot) = 0;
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

// Why a text cannot name a site, or "" when it can. A name is not empty,
// holds no control characters, is UTF-8 and does not end in @ and digits
// (NAME@N names a snapshot).
std::string NameProblem(const std::string& name);

// "NAME@N" into the name and the number; "NAME" alone gives no number.
struct SnapshotRef {
    std::string name;
    std::optional<int> number;
};
SnapshotRef ParseSnapshotRef(const std::string& text);

}  // namespace zuvo::sites
