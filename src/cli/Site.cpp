// zuvo-cli site: the site book's sites and their snapshots; and the book as
// read, write, learn and diff use it.
#include "cli/Sites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "cli/Commands.h"
#include "cli/ConfigFiles.h"
#include "cli/Output.h"
#include "config/ConfigFile.h"
#include "config/FileAccess.h"
#include "sites/BookChoice.h"

namespace zuvo::cli {

namespace {

using sites::Missing;
using sites::Outcome;
using sites::SiteBook;
using sites::SnapshotKind;
using sites::Status;

// Refused is the user's to fix (exit 2); a book out of reach is like a
// receiver that does not answer (exit 1).
void Check(const Status& status)
{
    if (status.outcome == Outcome::Refused)
        throw FileError{status.text};
    if (status.outcome == Outcome::Failed)
        throw std::runtime_error(status.text);
}

template <class T>
T Checked(sites::Result<T> result)
{
    Check(result.status);
    return std::move(result.value);
}

std::string Value(const Args& args, const char* option)
{
    const auto it = args.values.find(option);
    return it == args.values.end() ? std::string() : it->second;
}

// Whole or not at all: a temporary file beside path, then renamed over it.
void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw FileError{"cannot write " + path + ": " + std::strerror(errno)};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const int savedErrno = errno;
    const bool written = done == bytes.size() && fsync(fd) == 0;
    fchmod(fd, 0644);
    close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(written ? errno : savedErrno);
        unlink(temp.c_str());
        throw FileError{"cannot write " + path + ": " + reason};
    }
}

std::string OneLine(const std::string& text)
{
    return ConsoleHost::OneLine(text);
}

int Add(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site add needs a NAME"};
    const std::string& name = args.positional[1];
    if (const std::string problem = sites::NameProblem(name); !problem.empty())
        throw UsageError{problem};
    auto book = OpenSiteBook(args, Missing::Create);
    Check(book->AddSite({name, Value(args, "--address"), Value(args, "--note"), {}, 0, {}}));
    std::cerr << "zuvo-cli: site \"" << name << "\" added to " << book->Where() << std::endl;
    return kExitOk;
}

int List(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"site list takes no NAME"};
    const std::string where = SiteBookName(args);
    // No book yet is a book without sites.
    std::vector<sites::Site> list;
    if (sites::IsServerBook(where) || std::filesystem::exists(where))
        list = Checked(OpenSiteBook(args, Missing::Refuse)->ListSites());
    if (args.json) {
        std::cout << "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            const sites::Site& site = list[i];
            std::cout << (i ? ",\n  " : "\n  ") << "{\"name\": " << JsonString(site.name)
                      << ", \"address\": " << JsonString(site.address) << ", \"note\": " << JsonString(site.note)
                      << ", \"created\": " << JsonString(site.created) << ", \"snapshots\": " << site.snapshots
                      << ", \"latest\": " << (site.lastTime.empty() ? "null" : JsonString(site.lastTime)) << "}";
        }
        std::cout << (list.empty() ? "]\n" : "\n]\n");
        return kExitOk;
    }
    for (const sites::Site& site : list)
        std::cout << site.name << '\t' << site.snapshots << '\t' << (site.lastTime.empty() ? "-" : site.lastTime)
                  << '\t' << OneLine(site.address) << '\n';
    return kExitOk;
}

int History(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site history needs a NAME"};
    const auto history = Checked(OpenSiteBook(args, Missing::Refuse)->History(args.positional[1]));
    if (args.json) {
        std::cout << "[";
        for (std::size_t i = 0; i < history.size(); ++i) {
            const sites::SnapshotInfo& s = history[i];
            std::cout << (i ? ",\n  " : "\n  ") << "{\"number\": " << s.number << ", \"time\": " << JsonString(s.time)
                      << ", \"user\": " << JsonString(s.user) << ", \"kind\": " << JsonString(s.kind)
                      << ", \"version\": " << (s.version.empty() ? "null" : JsonString(s.version)) << "}";
        }
        std::cout << (history.empty() ? "]\n" : "\n]\n");
        return kExitOk;
    }
    for (const sites::SnapshotInfo& s : history)
        std::cout << s.number << '\t' << s.time << '\t' << s.user << '\t' << s.kind << '\t'
                  << (s.version.empty() ? "-" : s.version) << '\n';
    return kExitOk;
}

int Show(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site show needs NAME or NAME@N"};
    CheckOutPath(args);
    const sites::SnapshotRef ref = sites::ParseSnapshotRef(args.positional[1]);
    const sites::Snapshot snapshot = Checked(OpenSiteBook(args, Missing::Refuse)->GetSnapshot(ref.name, ref.number));
    const std::string out = Value(args, "--out");
    if (!out.empty() && out != "-") {
        WriteFileBytes(out, snapshot.text);
        return kExitOk;
    }
    std::cout << snapshot.text;
    return kExitOk;
}

int Import(const Args& args)
{
    if (args.positional.size() != 3)
        throw UsageError{"site import needs a NAME and a configuration FILE"};
    const std::string& name = args.positional[1];
    const std::string& path = args.positional[2];
    std::string bytes;
    if (const zuvo::Status read = ReadWholeFile(path == "-" ? "/dev/stdin" : path, bytes); !read.Ok())
        throw FileError{"cannot read " + read.text};
    IniFile file;
    file.Parse(bytes);
    if (!HoldsConfiguration(file))
        throw FileError{path + " is not a configuration file"};
    auto book = OpenSiteBook(args, Missing::Refuse);
    const int number = Checked(book->AddSnapshot(name, {SnapshotKind::Import, {}, bytes}));
    std::cerr << "zuvo-cli: " << path << " stored as snapshot " << number << " of site \"" << name << "\""
              << std::endl;
    return kExitOk;
}

int Export(const Args& args)
{
    if (args.positional.size() != 3)
        throw UsageError{"site export needs a NAME and a folder DIR"};
    const std::string& name = args.positional[1];
    const std::filesystem::path dir = args.positional[2];
    auto book = OpenSiteBook(args, Missing::Refuse);
    const sites::Site site = Checked(book->FindSite(name));
    const auto history = Checked(book->History(name));
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!std::filesystem::is_directory(dir))
        throw FileError{"cannot make the folder " + dir.string() + (error ? ": " + error.message() : "")};
    // One file per snapshot under its number, so a folder under version
    // control shows each snapshot as it was taken.
    std::string manifest = "{\n  \"name\": " + JsonString(site.name) + ",\n  \"address\": " +
                           JsonString(site.address) + ",\n  \"note\": " + JsonString(site.note) +
                           ",\n  \"created\": " + JsonString(site.created) + ",\n  \"snapshots\": [";
    for (std::size_t i = 0; i < history.size(); ++i) {
        const sites::SnapshotInfo& s = history[i];
        const sites::Snapshot snapshot = Checked(book->GetSnapshot(name, s.number));
        char file[32];
        std::snprintf(file, sizeof file, "%04d.zuvo", s.number);
        WriteFileBytes((dir / file).string(), snapshot.text);
        manifest += std::string(i ? "," : "") + "\n    {\"number\": " + std::to_string(s.number) +
                    ", \"time\": " + JsonString(s.time) + ", \"user\": " + JsonString(s.user) +
                    ", \"kind\": " + JsonString(s.kind) +
                    ", \"version\": " + (s.version.empty() ? "null" : JsonString(s.version)) +
                    ", \"file\": " + JsonString(file) + "}";
    }
    manifest += history.empty() ? "]\n}\n" : "\n  ]\n}\n";
    WriteFileBytes((dir / "site.json").string(), manifest);
    std::cerr << "zuvo-cli: " << history.size() << " snapshot" << (history.size() == 1 ? "" : "s") << " of site \""
              << name << "\" exported to " << dir.string() << std::endl;
    return kExitOk;
}

int Remove(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site remove needs a NAME"};
    const std::string& name = args.positional[1];
    auto book = OpenSiteBook(args, Missing::Refuse);
    const sites::Site site = Checked(book->FindSite(name));
    ConsoleHost host(args.yes ? ConsoleHost::Default::Yes : ConsoleHost::Default::Ask);
    const std::string question = "Remove site \"" + name + "\" and its " + std::to_string(site.snapshots) +
                                 " snapshot" + (site.snapshots == 1 ? "" : "s") + " from " + book->Where() + "?";
    if (host.ShowMessage(question, "Remove site", Buttons::YesNo, Icon::Question) != Answer::Yes) {
        std::cerr << "zuvo-cli: site \"" << name << "\" kept" << std::endl;
        return kExitLink;
    }
    Check(book->RemoveSite(name));
    std::cerr << "zuvo-cli: site \"" << name << "\" removed" << std::endl;
    return kExitOk;
}

}  // namespace

std::string SiteBookName(const Args& args)
{
    const auto it = args.values.find("--sites");
    return sites::BookName(it == args.values.end() ? std::nullopt : std::optional<std::string>(it->second));
}

std::unique_ptr<SiteBook> OpenSiteBook(const Args& args, Missing missing)
{
    return Checked(SiteBook::Open(SiteBookName(args), missing));
}

std::optional<SiteTarget> SiteToStore(const Args& args)
{
    const auto it = args.values.find("--site");
    if (it == args.values.end())
        return std::nullopt;
    SiteTarget target{OpenSiteBook(args, Missing::Refuse), it->second};
    Check(target.book->FindSite(target.name).status);
    return target;
}

int StoreSnapshot(Session& session, SiteTarget& target, SnapshotKind kind, const std::string& held)
{
    const Configuration config = session.Core().CurrentConfiguration();
    const sites::Result<int> stored =
        target.book->AddSnapshot(target.name, {kind, sites::VersionText(config.version), ConfigurationFileText(config)});
    if (!stored.Ok() && !held.empty()) {
        std::cerr << "zuvo-cli: " << held << "; the snapshot was not stored in site \"" << OneLine(target.name)
                  << "\": " << OneLine(stored.status.text) << std::endl;
        return kExitNotStored;
    }
    if (!stored.Ok()) {
        std::cerr << "zuvo-cli: the configuration was not stored in site \"" << target.name
                  << "\": " << stored.status.text << std::endl;
        return stored.status.outcome == Outcome::Refused ? kExitUsage : kExitLink;
    }
    std::cerr << "zuvo-cli: stored as snapshot " << stored.value << " of site \"" << target.name << "\"" << std::endl;
    return kExitOk;
}

bool IsSiteSide(const std::string& text)
{
    return text.rfind("site:", 0) == 0;
}

std::optional<IniFile> LoadSiteSnapshot(const Args& args, const std::string& side)
{
    const sites::SnapshotRef ref = sites::ParseSnapshotRef(side.substr(5));
    auto book = SiteBook::Open(SiteBookName(args), Missing::Refuse);
    if (!book.Ok()) {
        std::cerr << "zuvo-cli: " << book.status.text << std::endl;
        return std::nullopt;
    }
    const sites::Result<sites::Snapshot> snapshot = book.value->GetSnapshot(ref.name, ref.number);
    if (!snapshot.Ok()) {
        std::cerr << "zuvo-cli: " << snapshot.status.text << std::endl;
        return std::nullopt;
    }
    IniFile file;
    file.Parse(snapshot.value.text);
    if (!HoldsConfiguration(file)) {
        std::cerr << "zuvo-cli: " << side << " holds no configuration" << std::endl;
        return std::nullopt;
    }
    return file;
}

int CmdSite(const Args& args)
{
    const std::string verb = args.positional.empty() ? std::string() : args.positional[0];
    if (verb == "add")
        return Add(args);
    if (verb == "list")
        return List(args);
    if (verb == "history")
        return History(args);
    if (verb == "show")
        return Show(args);
    if (verb == "import")
        return Import(args);
    if (verb == "export")
        return Export(args);
    if (verb == "remove")
        return Remove(args);
    throw UsageError{verb.empty() ? "site needs add, list, history, show, import, export or remove"
                                  : "unknown site command \"" + verb + "\""};
}

}  // namespace zuvo::cli
