/*
 * Reads the receiver's configuration and checks a send by reading it back. ReadReceiverInto
 * refuses while a send runs, when there is no connection, or while learning. Otherwise it reads
 * into a value of its own behind a wait dialog, and hands that value over only when the read-out
 * completed. ReadReceiver wraps this as a Result. VerifySent reads back only after a send that
 * went out whole. It compares both sides in read-out form and reports the outcome through
 * NoteVerified.
 */
#include "core/Verify.h"

#include "config/Tables.h"

namespace zuvo {

namespace {

constexpr const char* kReadingWait = "\nPlease wait while reading the configuration from the receiver...";
constexpr const char* kStopLearningFirst = "Please stop learning before the receiver is read.";
constexpr const char* kNotConnected = "Not connected to the receiver.";

}  // namespace

CommandResult Configurator::ReadReceiverInto(Configuration& config)
{
    ResultScope scope(*this);
    if (RefusedWhileSending())
        return scope.Result();
    if (!IsConnected() || !HasConnection()) {
        Note(Outcome::Refused, kNotConnected);
        return scope.Result();
    }
    // A device message inside the read-out would fill the window's learning place.
    if (line_ == LineState::Learning) {
        Tell(kStopLearningFirst, "Error!", Icon::Error, Outcome::Refused);
        return scope.Result();
    }
    // A separate target, so a read-out that stops partway leaves the caller's config exactly as it
    // was.
    Configuration read;
    OpenWaitDialog(kReadingWait);
    AddLogLine("Reading the receiver's configuration...");
    bool complete = false;
    {
        // The braces end ReadingInto's lifetime right after ReadOut, before the dialog closes and
        // the controls refresh.
        ReadingInto reading(*this, read);
        complete = ReadOut();
    }
    CloseWaitDialog();
    host_.Refresh(refresh::Controls);
    if (complete)
        config = read;
    else
        Note(Outcome::Failed, "The configuration was not read completely from the receiver.");
    return scope.Result();
}

Result<Configuration> ReadReceiver(Configurator& core)
{
    Result<Configuration> read;
    // The value was filled through the reference; only the status part of the command result is
    // copied onto read.
    static_cast<Status&>(read) = core.ReadReceiverInto(read.value);
    return read;
}

VerifiedSend SendAndVerify(Configurator& core)
{
    return VerifySent(core, core.SendConfiguration());
}

namespace {

// Both sides as a read-out would leave them in the window, so that a place
// on an output in an indication mode counts the same on each.
Configuration AsReadOut(Configuration config)
{
    ReleaseIndicationPlaces(config);
    return config;
}

}  // namespace

VerifiedSend VerifySent(Configurator& core, const CommandResult& sent)
{
    VerifiedSend verified;
    // Stays Refused on the early return, marking that nothing was read back.
    verified.readBack.outcome = Outcome::Refused;
    verified.sent = sent;
    // A send counts only when it finished as Done and holds the copy that went out.
    if (verified.sent.outcome != Outcome::Done || !verified.sent.sent)
        return verified;
    const Result<Configuration> back = ReadReceiver(core);
    static_cast<Status&>(verified.readBack) = back;
    if (back.Ok()) {
        // Both sides are normalized the same way, so indication-mode places do not show up as
        // differences.
        verified.differences = CompareConfigurations(AsReadOut(*verified.sent.sent), AsReadOut(back.value));
        verified.sent.progress.verified = verified.differences.empty();
        core.NoteVerified(verified.differences.empty());
    }
    return verified;
}

}  // namespace zuvo
