// zuvo-cli write: a configuration file to the receiver, read back and
// compared with what was sent unless --no-verify.
#include "cli/Commands.h"

#include <iostream>

#include "cli/ConfigFiles.h"
#include "cli/Sites.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "core/Verify.h"
#include "core/Warnings.h"
#include "os/SignalOwner.h"
#include "text/SafeText.h"

namespace zuvo::cli {

namespace {

int NotSentCompletely()
{
    std::cerr << "zuvo-cli: the configuration was not sent completely" << std::endl;
    return kExitLink;
}

}  // namespace

[[noreturn]] void EndAfterSend(Session& session, const SendProgress& progress, const std::string& what, bool cut)
{
    session.Disconnect();
    std::cerr << "zuvo-cli: ended by signal " << FirstSignal() << (cut ? "; the send was cut short: " : " after the send; ")
              << ProgressText(progress, what) << std::endl;
    throw Interrupted{FirstSignal(), true};
}

CommandResult SendWhole(Session& session, const std::string& what)
{
    // A signal that came before the send stops the run before it.
    CheckInterrupted();
    CommandResult sent;
    {
        // The lists in flight and the rest go out whole, whatever signal
        // comes first; a second one stops the send where it is.
        os::SignalScope critical(os::SignalOwner::Mode::Critical);
        sent = session.Core().SendConfiguration();
    }
    if (SignalCame())
        EndAfterSend(session, sent.progress, what, sent.interrupted && !sent.progress.AllAcknowledged());
    return sent;
}

int CmdWrite(const Args& args)
{
    if (args.positional.size() != 1)
        throw UsageError{"write needs exactly one configuration FILE"};
    const std::string file = args.positional[0];
    const std::optional<IniFile> configuration = LoadConfiguration(file);
    if (!configuration || !HasOnlyKnownRelayModes(*configuration, file))
        return kExitUsage;
    std::optional<SiteTarget> site = SiteToStore(args);
    Session session(args);
    const std::string port = session.ResolvePort(args, site ? site->port : std::string());
    if (!session.ConnectAndRead(port))
        return kExitLink;
    session.Core().OpenConfig(file, *configuration);
    // The receiver keeps its devices without gaps: say which ones change place.
    const std::string moves = MovesText(Compact(session.Core().CurrentConfiguration()).moves);
    if (!moves.empty())
        std::cerr << moves;
    const std::string what = "the configuration of " + TerminalText(file);
    if (args.noVerify) {
        const CommandResult sent = SendWhole(session, what);
        if (sent.outcome != Outcome::Done) {
            session.Disconnect();
            return NotSentCompletely();
        }
        // What the receiver holds is told before the book is asked, which may wait.
        std::cerr << "zuvo-cli: configuration " << TerminalText(file) << " sent" << std::endl;
        const int stored = site ? StoreSnapshot(session, *site, sites::SnapshotKind::Write,
                                                "the receiver holds " + TerminalText(file) + " (sent, not verified)")
                                : kExitOk;
        session.Disconnect();
        return stored;
    }
    const VerifiedSend verified = VerifySent(session.Core(), SendWhole(session, what));
    // A signal during the read-back: what was sent, unverified.
    if (SignalCame())
        EndAfterSend(session, verified.sent.progress, what, false);
    if (verified.sent.outcome != Outcome::Done) {
        session.Disconnect();
        return NotSentCompletely();
    }
    if (!verified.readBack.Ok()) {
        session.Disconnect();
        std::cerr << "zuvo-cli: configuration " << TerminalText(file) << " sent, but it could not be read back: "
                  << ConsoleHost::OneLine(verified.readBack.text) << std::endl;
        return kExitLink;
    }
    if (!verified.differences.empty()) {
        session.Disconnect();
        PrintDifferences(verified.differences, args.json);
        std::cerr << "zuvo-cli: the receiver does not hold what was sent: " << verified.differences.size()
                  << " field" << (verified.differences.size() == 1 ? "" : "s")
                  << " differ (place or output, field, sent, read back)" << std::endl;
        return kExitLink;
    }
    std::cerr << "zuvo-cli: configuration " << TerminalText(file) << " sent and verified" << std::endl;
    // Read back and the same: the receiver holds what the tables show.
    const int stored = site ? StoreSnapshot(session, *site, sites::SnapshotKind::Write,
                                            "the receiver holds " + TerminalText(file) + " (verified)")
                            : kExitOk;
    session.Disconnect();
    return stored;
}

}  // namespace zuvo::cli
