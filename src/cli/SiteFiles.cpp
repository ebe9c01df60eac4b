// zuvo-cli site import and site export: files in and out of the book.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "cli/Commands.h"
#include "cli/Sites.h"
#include "config/ConfigurationCheck.h"
#include "config/FileAccess.h"
#include "text/SafeText.h"

namespace zuvo::cli {

namespace {

namespace fs = std::filesystem;

// Every export writes this manifest. ReadManifest always counts it among an earlier export's
// files, so it is never reported as an "other" file.
constexpr const char* kManifest = "site.json";

}  // namespace

void WriteFileWhole(const std::string& path, const std::string& bytes)
{
    // The temporary file sits beside path so that the rename stays on one filesystem and replaces
    // the old file in one step. mkstemp overwrites the six X characters in place with a unique
    // suffix.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw FileError{"cannot write " + path + ": " + std::strerror(errno)};
    std::size_t done = 0;
    // Short writes continue from where they stopped, and EINTR retries. Any other error, or a
    // write of zero bytes, ends the loop with done short of the full size.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // errno is kept before fsync, fchmod and close run, because they can overwrite it. It supplies
    // the reason when the bytes were not all written.
    const int savedErrno = errno;
    const bool written = done == bytes.size() && fsync(fd) == 0;
    // Sets mode 0644, since mkstemp creates the file readable by its owner only.
    fchmod(fd, 0644);
    close(fd);
    // On any failure the temporary file is removed, so the target file is either wholly replaced
    // or left untouched. The reason comes from rename's errno when the write succeeded.
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(written ? errno : savedErrno);
        unlink(temp.c_str());
        throw FileError{"cannot write " + path + ": " + reason};
    }
}

namespace {

// The JSON string that starts at text[at] ('"'), decoded; as the manifest
// writes them (\" \\ \n \uXXXX and the \xNN of bytes that were no UTF-8).
std::string JsonText(const std::string& text, std::size_t at)
{
    std::string out;
    // Decoding stops at the next unescaped quote or at the end of the text. A backslash in the
    // last position is copied as it stands.
    for (std::size_t i = at + 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Requires four hex digits plus at least one more character. std::stoul throws when the
        // four characters do not start with a hex digit.
        if (c == 'u' && i + 4 < text.size()) {
            const unsigned cp = static_cast<unsigned>(std::stoul(text.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
    }
    return out;
}

// An earlier export in dir: whose site, and the files it wrote.
struct Earlier {
    // True only when a manifest was read and contains a "name" key. Otherwise nothing in the
    // folder counts as an earlier export.
    bool found = false;
    std::string site;
    std::set<std::string> files;
};

// The manifest is searched as plain text rather than parsed as JSON. Any read failure, or a file
// over 64 MiB, is treated as no earlier export.
Earlier ReadManifest(const fs::path& dir)
{
    Earlier earlier;
    std::string text;
    if (!ReadWholeFile((dir / kManifest).string(), text, 64u << 20).Ok())
        return earlier;
    const std::size_t name = text.find("\"name\": \"");
    if (name == std::string::npos)
        return earlier;
    earlier.found = true;
    // The search pattern is 9 characters long and ends with the value's opening quote, so name + 8
    // is the index JsonText expects.
    earlier.site = JsonText(text, name + 8);
    earlier.files.insert(kManifest);
    for (std::size_t at = text.find("\"file\": \""); at != std::string::npos; at = text.find("\"file\": \"", at + 1)) {
        const std::string file = JsonText(text, at + 8);
        // Only the names an export writes: a manifest cannot point elsewhere.
        if (file.size() > 5 && file.find_first_not_of("0123456789") == file.size() - 5 &&
            file.compare(file.size() - 5, 5, ".zuvo") == 0)
            earlier.files.insert(file);
    }
    return earlier;
}

// Zero-padded to four digits. For example, 7 gives "0007.zuvo" and 12345 gives "12345.zuvo", both
// of which ReadManifest's filter accepts.
std::string SnapshotFile(int number)
{
    char file[32];
    std::snprintf(file, sizeof file, "%04d.zuvo", number);
    return file;
}

}  // namespace

// The arguments are the subcommand word, the site NAME and the FILE, where "-" reads standard
// input. The file's bytes are stored as read, not rewritten.
int SiteImport(const Args& args)
{
    if (args.positional.size() != 3)
        throw UsageError{"site import needs a NAME and a configuration FILE"};
    const std::string& name = args.positional[1];
    const std::string& path = args.positional[2];
    std::string bytes;
    if (const Status read = ReadWholeFile(path == "-" ? "/dev/stdin" : path, bytes); !read.Ok())
        throw FileError{"cannot read " + read.text};
    // Read once; checked as Open checks a file.
    IniFile file;
    file.Parse(bytes);
    // The file must parse as a configuration before the book is even opened, so a wrong file never
    // touches the book.
    if (KindOf(file) != FileKind::Configuration)
        throw FileError{NotConfigurationText(path)};
    auto book = OpenSiteBook(args, sites::Missing::Refuse);
    sites::NewSnapshot snapshot;
    snapshot.kind = sites::SnapshotKind::Import;
    snapshot.text = bytes;
    if (const auto comment = args.values.find("--comment"); comment != args.values.end())
        snapshot.comment = comment->second;
    const sites::Site site = CheckedBook(book->FindSite(name));
    const sites::Stored stored = CheckedBook(book->AddSnapshot(site.name, snapshot));
    // When the book reports the snapshot as not fresh, the number it shows is the snapshot already
    // holding this text.
    if (stored.fresh)
        std::cerr << "zuvo-cli: " << TerminalText(path) << " stored as snapshot " << stored.number << " of site "
                  << QuotedName(site.name) << std::endl;
    else
        std::cerr << "zuvo-cli: " << TerminalText(path) << " is snapshot " << stored.number << " of site "
                  << QuotedName(site.name) << " already: not stored again" << std::endl;
    return kExitOk;
}

int SiteExport(const Args& args)
{
    if (args.positional.size() != 3)
        throw UsageError{"site export needs a NAME and a folder DIR"};
    const fs::path dir = args.positional[2];
    const std::string shownDir = TerminalText(dir.string());
    auto book = OpenSiteBook(args, sites::Missing::Refuse);
    const sites::Site site = CheckedBook(book->FindSite(args.positional[1]));
    const auto history = CheckedBook(book->History(site.name));

    // What is there already: an earlier export (its manifest names its files)
    // and anything else.
    std::error_code error;
    // symlink_status does not follow a link, so a dangling symlink still counts as existing. The
    // is_directory test then follows links, so a link to a folder is accepted.
    const bool exists = fs::exists(fs::symlink_status(dir, error));
    if (exists && !fs::is_directory(dir, error))
        throw FileError{shownDir + " is not a folder"};
    const Earlier earlier = exists ? ReadManifest(dir) : Earlier{};
    std::vector<std::string> others;
    if (exists) {
        // Every entry the earlier manifest does not name counts as "other", subfolders included.
        for (const auto& entry : fs::directory_iterator(dir, error))
            if (!earlier.files.count(entry.path().filename().string()))
                others.push_back(entry.path().filename().string());
        if (error)
            throw FileError{"cannot read the folder " + shownDir + ": " + error.message()};
    }
    // Sorting makes the file named in the refusal message the same from run to run.
    std::sort(others.begin(), others.end());
    // Site names are compared through NameKey, not as raw text.
    const bool sameSite = earlier.found && sites::NameKey(earlier.site) == sites::NameKey(site.name);
    // Without --yes, an earlier export of this same site is replaced silently. Another site's
    // export, or any other file, refuses the export, e.g. "holds an export of site "A" and 3 other
    // files (x, ...)".
    if (!args.yes && ((earlier.found && !sameSite) || !others.empty())) {
        std::string what = earlier.found && !sameSite ? "an export of site " + QuotedName(earlier.site) : std::string();
        if (!others.empty())
            what += (what.empty() ? "" : " and ") + std::to_string(others.size()) + " other file" +
                    (others.size() == 1 ? "" : "s") + " (" + TerminalText(others.front()) +
                    (others.size() > 1 ? ", ..." : "") + ")";
        throw FileError{shownDir + " holds " + what + ": export into an empty or new folder, or give --yes "
                        "to replace an earlier export there (other files are left alone)"};
    }
    // Errors are judged by the is_directory test afterwards, so a folder that already exists
    // passes.
    fs::create_directories(dir, error);
    if (!fs::is_directory(dir))
        throw FileError{"cannot make the folder " + shownDir + (error ? ": " + error.message() : "")};

    // The old manifest goes first: a folder cut short holds no manifest
    // that speaks for files it does not describe.
    std::set<std::string> written{kManifest};
    for (const sites::SnapshotInfo& s : history)
        written.insert(SnapshotFile(s.number));
    // ENOENT is accepted: a manifest that has already gone is what this step wants.
    if (earlier.found && unlink((dir / kManifest).c_str()) != 0 && errno != ENOENT)
        throw FileError{"cannot replace " + TerminalText((dir / kManifest).string()) + ": " + std::strerror(errno)};
    // Reached only with --yes when there are other files. Other files whose names collide with a
    // snapshot file are overwritten, with a warning for each.
    for (const std::string& other : others)
        if (written.count(other))
            std::cerr << "zuvo-cli: " << TerminalText((dir / other).string())
                      << " was no part of an earlier export; replaced" << std::endl;

    // One file per snapshot under its number, so a folder under version
    // control shows each snapshot as it was taken.
    std::string manifest = "{\n  \"name\": " + JsonString(site.name) + ",\n  \"address\": " +
                           JsonString(site.address) + ",\n  \"note\": " + JsonString(site.note) +
                           ",\n  \"contact\": " + JsonString(site.contact) + ",\n  \"phone\": " +
                           JsonString(site.phone) + ",\n  \"port\": " + JsonString(site.port) +
                           ",\n  \"created\": " + JsonString(site.created) + ",\n  \"snapshots\": [";
    // Each snapshot is written whole before its manifest entry is added. A failure throws before
    // the new manifest is written, so the folder holds no manifest at all.
    for (std::size_t i = 0; i < history.size(); ++i) {
        const sites::SnapshotInfo& s = history[i];
        const sites::Snapshot snapshot = CheckedBook(book->GetSnapshot(site.name, s.number));
        const std::string file = SnapshotFile(s.number);
        WriteFileWhole((dir / file).string(), snapshot.text);
        manifest += std::string(i ? "," : "") + "\n    {\"number\": " + std::to_string(s.number) +
                    ", \"time\": " + JsonString(s.time) + ", \"user\": " + JsonString(s.user) +
                    ", \"kind\": " + JsonString(s.kind) + ", \"port\": " + JsonString(s.port) +
                    ", \"version\": " + (s.version.empty() ? "null" : JsonString(s.version)) +
                    ", \"host\": " + JsonString(s.host) + ", \"comment\": " + JsonString(s.comment) +
                    ", \"file\": " + JsonString(file) + "}";
    }
    // An empty history gives "snapshots": [].
    manifest += history.empty() ? "]\n}\n" : "\n  ]\n}\n";
    // The earlier export's files this one does not write again go: no folder
    // holds two sites, or snapshots of a site that no longer has them.
    for (const std::string& old : earlier.files)
        if (!written.count(old))
            fs::remove(dir / old, error);
    // Written last, so the manifest only names files that are already complete.
    WriteFileWhole((dir / kManifest).string(), manifest);
    std::cerr << "zuvo-cli: " << history.size() << " snapshot" << (history.size() == 1 ? "" : "s") << " of site "
              << QuotedName(site.name) << " exported to " << shownDir << std::endl;
    // Counts other files that this export did not overwrite. They were left in the folder as they
    // were.
    const auto left = std::count_if(others.begin(), others.end(),
                                    [&written](const std::string& other) { return !written.count(other); });
    if (left > 0)
        std::cerr << "zuvo-cli: left alone in " << shownDir << ": " << left << " file" << (left == 1 ? "" : "s")
                  << " that no export wrote" << std::endl;
    return kExitOk;
}

}  // namespace zuvo::cli
