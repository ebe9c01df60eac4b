// zuvo-cli site: the site book's sites and their snapshots. Everything the
// book holds is shown through TerminalText: anyone who can write a shared
// book must not reach the terminals of those who read it.
#include "cli/Sites.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "cli/Commands.h"
#include "cli/ConfigFiles.h"
#include "cli/Output.h"
#include "text/SafeText.h"

namespace zuvo::cli {

namespace {

using sites::Missing;

// Returns the option's value, or none when it was not given. An option given with an empty value
// stays apart from one not given, which Set relies on.
std::optional<std::string> Given(const Args& args, const char* option)
{
    const auto it = args.values.find(option);
    return it == args.values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

int Add(const Args& args)
{
    // Positional 0 is the verb, so the name is positional 1.
    if (args.positional.size() != 2)
        throw UsageError{"site add needs a NAME"};
    // The name is stored in the form NormalName returns; if it cannot be normalised, the command
    // throws before the book is opened.
    const Result<std::string> name = sites::NormalName(args.positional[1]);
    if (!name.Ok())
        throw UsageError{name.text};
    sites::Site site;
    site.name = name.value;
    // An option that was not given is stored as an empty string; SiteJson later prints an empty
    // port as null.
    site.address = Given(args, "--address").value_or("");
    site.note = Given(args, "--note").value_or("");
    site.contact = Given(args, "--contact").value_or("");
    site.phone = Given(args, "--phone").value_or("");
    site.port = Given(args, "--port").value_or("");
    // Missing::Create lets the first site add make the book where none exists; every other verb
    // opens with Missing::Refuse.
    auto book = OpenSiteBook(args, Missing::Create);
    CheckBook(book->AddSite(site));
    std::cerr << "zuvo-cli: site " << QuotedName(site.name) << " added to " << TerminalText(book->Where()) << std::endl;
    return kExitOk;
}

int Set(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site set needs a NAME"};
    // Each change is optional: only the options given are changed, and a value given as empty
    // still counts as a change that empties the field.
    sites::SiteChanges changes;
    changes.name = Given(args, "--name");
    changes.address = Given(args, "--address");
    changes.note = Given(args, "--note");
    changes.contact = Given(args, "--contact");
    changes.phone = Given(args, "--phone");
    changes.port = Given(args, "--port");
    if (!changes.name && !changes.address && !changes.note && !changes.contact && !changes.phone && !changes.port)
        throw UsageError{"site set needs what to change: --name, --port, --address, --note, --contact or --phone"};
    // Only the new name's validity is checked here; changes.name keeps the text exactly as it was
    // given.
    if (changes.name)
        if (const Result<std::string> name = sites::NormalName(*changes.name); !name.Ok())
            throw UsageError{name.text};
    auto book = OpenSiteBook(args, Missing::Refuse);
    CheckBook(book->ChangeSite(args.positional[1], changes));
    // The message shows the new name when one was given, otherwise the name that was used to find
    // the site.
    std::cerr << "zuvo-cli: site " << QuotedName(changes.name.value_or(args.positional[1])) << " changed" << std::endl;
    return kExitOk;
}

// Writes one site as a JSON object. An empty port, latest time or seen port becomes null, while
// other empty texts stay "". The "seen" key holds an object only when seenTime is set, so a site
// that was never read prints "seen": null.
void SiteJson(std::ostream& out, const sites::Site& site)
{
    const auto orNull = [](const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); };
    out << "{\"name\": " << JsonString(site.name) << ", \"address\": " << JsonString(site.address)
        << ", \"note\": " << JsonString(site.note) << ", \"contact\": " << JsonString(site.contact)
        << ", \"phone\": " << JsonString(site.phone) << ", \"port\": " << orNull(site.port)
        << ", \"created\": " << JsonString(site.created) << ", \"snapshots\": " << site.snapshots
        << ", \"latest\": " << orNull(site.lastTime) << ", \"seen\": ";
    if (site.seenTime.empty())
        out << "null";
    else
        out << "{\"time\": " << JsonString(site.seenTime) << ", \"user\": " << JsonString(site.seenUser)
            << ", \"port\": " << orNull(site.seenPort) << "}";
    out << "}";
}

int List(const Args& args)
{
    if (args.positional.size() > 2)
        throw UsageError{"site list takes at most one PATTERN"};
    sites::ListQuery query;
    // Without --json only the fields of a text line are asked of the book.
    if (!args.json)
        query.fields = sites::ListFields::Line;
    if (args.positional.size() == 2)
        query.pattern = args.positional[1];
    // --limit is taken from 1 to 1000000000 and --offset from 0 to that, both through ParseInt;
    // "--limit 0" is a usage error.
    if (const auto limit = Given(args, "--limit"))
        query.limit = ParseInt(*limit, "--limit", 1, 1000000000);
    if (const auto offset = Given(args, "--offset"))
        query.offset = ParseInt(*offset, "--offset", 0, 1000000000);
    const std::string where = SiteBookName(args);
    // Each row goes out as it comes, a block of lines at a time: a long
    // list is never held, and standard output is written in large pieces.
    constexpr std::size_t kBlock = 64 * 1024;
    std::string block;
    // The reserve is larger than kBlock because a whole row is appended before the size check, so
    // a row rarely makes the block grow.
    block.reserve(kBlock + 4096);
    std::ostringstream json;
    const auto flush = [&block] {
        std::cout.write(block.data(), static_cast<std::streamsize>(block.size()));
        block.clear();
    };
    if (args.json)
        block += "[";
    std::size_t count = 0;
    const auto print = [&](const sites::Site& site) {
        if (args.json) {
            // One stream is reused for every row: str({}) empties it, and moving its text out
            // leaves it to be reset on the next row.
            json.str({});
            json << (count ? ",\n  " : "\n  ");
            SiteJson(json, site);
            block += std::move(json).str();
        } else {
            AppendTerminalText(block, site.name);
            char number[16];
            // to_chars writes no terminator and no locale marks; made.ptr marks the end of the
            // digits that are appended.
            const auto made = std::to_chars(number, number + sizeof number, site.snapshots);
            block += '\t';
            block.append(number, made.ptr);
            // lastTime, seenTime, port and address follow in that order, each through AppendShown.
            for (const std::string* field : {&site.lastTime, &site.seenTime, &site.port, &site.address}) {
                block += '\t';
                AppendShown(block, *field);
            }
            block += '\n';
        }
        ++count;
        // The block is written once it holds 64 KiB, so output goes out in large pieces while the
        // list is still coming.
        if (block.size() >= kBlock)
            flush();
    };
    // No book yet is a book without sites.
    Status listed;
    // A server book is always opened; a file book is opened only when the file exists, otherwise
    // listed stays OK and the list is empty.
    if (sites::IsServerBook(where) || std::filesystem::exists(where))
        listed = OpenSiteBook(args, Missing::Refuse)->EachSite(query, print);
    // The rows that came are shown before a fault that ended the list.
    if (listed.Ok() && args.json)
        block += count ? "\n]\n" : "]\n";
    flush();
    CheckBook(listed);
    return kExitOk;
}

int History(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site history needs a NAME"};
    auto book = OpenSiteBook(args, Missing::Refuse);
    // The site is looked up first, so the history is asked for by the name as the book stores it
    // rather than as typed.
    const sites::Site site = CheckedBook(book->FindSite(args.positional[1]));
    const auto history = CheckedBook(book->History(site.name));
    if (args.json) {
        std::cout << "[";
        for (std::size_t i = 0; i < history.size(); ++i) {
            const sites::SnapshotInfo& s = history[i];
            const auto orNull = [](const std::string& text) {
                return text.empty() ? std::string("null") : JsonString(text);
            };
            std::cout << (i ? ",\n  " : "\n  ") << "{\"number\": " << s.number << ", \"time\": " << JsonString(s.time)
                      << ", \"user\": " << JsonString(s.user) << ", \"kind\": " << JsonString(s.kind)
                      << ", \"port\": " << orNull(s.port) << ", \"version\": " << orNull(s.version)
                      << ", \"host\": " << orNull(s.host) << ", \"comment\": " << orNull(s.comment) << "}";
        }
        std::cout << (history.empty() ? "]\n" : "\n]\n");
        return kExitOk;
    }
    // The text form prints one tab-separated line per snapshot: number, time, user, kind, port,
    // version, host and comment, each through Shown.
    for (const sites::SnapshotInfo& s : history)
        std::cout << s.number << '\t' << Shown(s.time) << '\t' << Shown(s.user) << '\t' << Shown(s.kind) << '\t'
                  << Shown(s.port) << '\t' << Shown(s.version) << '\t' << Shown(s.host) << '\t' << Shown(s.comment)
                  << '\n';
    // When a receiver was last read for the site: read-outs like the latest
    // snapshot are not stored, the site was seen all the same.
    if (!site.seenTime.empty())
        std::cout << "seen\t" << Shown(site.seenTime) << '\t' << Shown(site.seenUser) << "\t-\t"
                  << Shown(site.seenPort) << '\n';
    return kExitOk;
}

// The file's bytes as they are, except to a terminal: there each line is
// shown safe (a description may hold an escape sequence).
void PrintConfigText(const std::string& text)
{
    // When standard output is not a terminal, the bytes are written unchanged, carriage returns
    // included.
    if (!isatty(STDOUT_FILENO)) {
        std::cout << text;
        return;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The CR of a CRLF line is dropped before TerminalText, so it is not shown escaped at the
        // end of every line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::cout << TerminalText(line) << '\n';
    }
}

int Show(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site show needs NAME or NAME@N"};
    // A bad --out is refused before the book is opened.
    CheckOutPath(args);
    // ParseSnapshotRef splits NAME or NAME@N into the name and number that GetSnapshot takes.
    const sites::SnapshotRef ref = sites::ParseSnapshotRef(args.positional[1]);
    const sites::Snapshot snapshot =
        CheckedBook(OpenSiteBook(args, Missing::Refuse)->GetSnapshot(ref.name, ref.number));
    const auto out = Given(args, "--out");
    // With --out FILE the snapshot's bytes go to FILE; with --out - they go unchanged to standard
    // output; with no --out they are printed through PrintConfigText.
    if (out && *out != "-") {
        WriteFileWhole(*out, snapshot.text);
        return kExitOk;
    }
    if (out)
        std::cout << snapshot.text;  // asked for the bytes
    else
        PrintConfigText(snapshot.text);
    return kExitOk;
}

int Remove(const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError{"site remove needs a NAME"};
    auto book = OpenSiteBook(args, Missing::Refuse);
    // The site is found first so the question can give its stored name and snapshot count, for
    // example "its 1 snapshot" or "its 3 snapshots".
    const sites::Site site = CheckedBook(book->FindSite(args.positional[1]));
    const std::string name = QuotedName(site.name);
    // Remove has no session, so it makes a host of its own, whose default answer still follows
    // --yes.
    ConsoleHost host(args.yes ? ConsoleHost::Default::Yes : ConsoleHost::Default::Ask);
    const std::string question = "Remove site " + name + " and its " + std::to_string(site.snapshots) + " snapshot" +
                                 (site.snapshots == 1 ? "" : "s") + " from " + TerminalText(book->Where()) + "?";
    if (host.ShowMessage(question, "Remove site", Buttons::YesNo, Icon::Question) != Answer::Yes) {
        std::cerr << "zuvo-cli: site " << name << " kept" << std::endl;
        // When the answer is not yes, the command returns kExitLink (1), not kExitOk, so a script
        // can tell the site was kept.
        return kExitLink;
    }
    CheckBook(book->RemoveSite(site.name));
    std::cerr << "zuvo-cli: site " << name << " removed" << std::endl;
    return kExitOk;
}

}  // namespace

int CmdSite(const Args& args)
{
    const std::string verb = args.positional.empty() ? std::string() : args.positional[0];
    // --port is refused for every verb other than add and set, including no verb at all, before
    // any dispatch.
    if (verb != "add" && verb != "set" && args.values.count("--port"))
        throw UsageError{"--port goes with site add and site set"};
    if (verb == "add")
        return Add(args);
    if (verb == "set")
        return Set(args);
    if (verb == "list")
        return List(args);
    if (verb == "history")
        return History(args);
    if (verb == "show")
        return Show(args);
    if (verb == "import")
        return SiteImport(args);
    if (verb == "export")
        return SiteExport(args);
    if (verb == "remove")
        return Remove(args);
    if (verb == "check")
        return CmdSiteCheck(args);
    // With no verb the message lists the verbs; an unknown verb is shown through TerminalText,
    // since it comes from the command line.
    throw UsageError{verb.empty() ? "site needs add, set, list, history, show, import, export, remove or check"
                                  : "unknown site command \"" + TerminalText(verb) + "\""};
}

}  // namespace zuvo::cli
