#include <algorithm>

#include "core/Configurator.h"
#include "text/Clock.h"
#include "config/ConfigFile.h"
#include "config/Tables.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {

constexpr int kAttempts = 3;
constexpr const char* kCommunicationProblem =
    "Communication problem! Please check you connection and try to reconnect...";
constexpr const char* kConnectionLost = "The connection to the receiver was lost.";
// The program has disconnected already: only connecting is left to do.
constexpr const char* kConnectionLostNextStep = "Connect again when the receiver is back.";
constexpr const char* kNotConnectedStatus = "\nZUVO not connected...";
constexpr const char* kLostLineStatus = "\nZUVO not connected... (the connection was lost)";
constexpr const char* kInterrupted = "Interrupted.";
constexpr const char* kIncompleteReadOut =
    "The configuration was not read completely from the receiver, so nothing is sent to it.\n"
    "Please reconnect to read it again.";

RFMSG Request(std::uint8_t id)
{
    RFMSG msg{};
    msg.id = id;
    return msg;
}

RFMSG DeviceListRequest(std::uint8_t list)
{
    RFMSG msg = Request(msgid::DeviceList);
    msg.data[0] = list;
    msg.dataLen = 1;
    return msg;
}

}  // namespace

bool Configurator::Pump()
{
    SleepMs(1);
    if (host_.PumpOne() != Pumped::Stop)
        return true;
    if (!Interrupted())
        Note(Outcome::Failed, kInterrupted);
    for (CommandResult* result : results_)
        result->interrupted = true;
    return false;
}

void Configurator::PumpPause(int ms)
{
    const Deadline deadline(ms < 0 ? options_.schedule.pumpPauseMs : ms);
    while (!deadline.Passed() && Pump()) {
    }
}

bool Configurator::AwaitReply(int timeoutMs)
{
    const int grace = std::min(options_.schedule.replyGraceMs, timeoutMs);
    const Deadline deadline(timeoutMs - grace);
    SleepMs(grace);
    while (!deadline.Passed() && pending_.id != 0 && HasConnection() && Pump()) {
    }
    // A reply that came while this thread was held up (a busy machine, a
    // disk) is here, not late: it counts.
    if (pending_.id != 0 && HasConnection())
        OnRfMessage();
    return pending_.id == 0;
}

bool Configurator::SendAndAwait(const RFMSG& request, int timeoutMs)
{
    Awaiting awaiting(*this, request.id,
                      request.id == msgid::DeviceList && request.dataLen > 0 ? request.data[0] : -1);
    bool answered = false;
    for (int attempt = 0; attempt < kAttempts && !answered && !Interrupted(); ++attempt) {
        pending_.id = request.id;
        answered = SendFrame(request) && AwaitReply(timeoutMs);
    }
    // A command the host stopped has said so; the line is not to blame. A
    // line that went away has had its own box: one box per failure.
    if (!answered && !Interrupted()) {
        if (lostLineTold_)
            Note(Outcome::Failed, kCommunicationProblem);
        else
            Tell(kCommunicationProblem, "ERROR!", Icon::Error, Outcome::Failed);
    }
    return answered;
}

bool Configurator::ReadOut()
{
    if (!pending_.into)
        config_.version.reset();
    const Configuration before = config_;
    const bool blankBefore = blank_;
    // Stops at the first request that stays unanswered.
    const LineSchedule& waits = options_.schedule;
    const bool complete = SendAndAwait(Request(msgid::Version), waits.versionReplyMs) &&
                          SendAndAwait(DeviceListRequest(0), waits.replyMs) &&
                          SendAndAwait(DeviceListRequest(1), waits.replyMs) &&
                          SendAndAwait(DeviceListRequest(2), waits.replyMs) &&
                          SendAndAwait(Request(msgid::OutputConfig), waits.replyMs);
    // Half a configuration must not pass for the receiver's: a later send
    // would write its blanks back. (A disconnect inside the wait has emptied
    // the device table already.)
    if (!complete && IsConnected() && !pending_.into) {
        config_ = before;
        blank_ = blankBefore;
        host_.Refresh(refresh::DeviceTable | refresh::RelayTable);
    }
    return complete;
}

bool Configurator::RefuseAfterIncompleteReadOut()
{
    if (readOutComplete_ || !IsConnected())
        return false;
    Tell(kIncompleteReadOut, "Error!", Icon::Error, Outcome::Refused);
    return true;
}

CommandResult Configurator::OnConnect()
{
    ResultScope scope(*this);
    // A disconnect between the lists of a send would leave the receiver half written.
    if (RefusedWhileSending())
        return scope.Result();
    if (!IsConnected() && !HasConnection()) {
        // Edits made without a receiver are unsent changes: they may go to
        // the receiver instead of giving way to its configuration.
        Answer send = Answer::No;
        if (changed_ && !blank_) {
            send = host_.ShowMessage(kChangedQuestion, "Confirmation", Buttons::YesNoCancel, Icon::Question);
            if (send == Answer::Cancel) {
                Note(Outcome::Refused, "Cancelled.");
                return scope.Result();
            }
        }
        // The read-out replaces the configuration.
        if (send != Answer::Yes && !AskToSaveUnsaved()) {
            Note(Outcome::Refused, "The unsaved configuration was kept.");
            return scope.Result();
        }
        // A new attempt: why the line went away before, or how the last send
        // ended, is history now.
        if (statusText_ == kLostLineStatus)
            statusText_ = kNotConnectedStatus;
        statusNote_.clear();
        if (Connect() && HasConnection()) {
            BeginReadOut();
            if (send == Answer::Yes) {
                // The receiver is read as a read-back would, so that the edits
                // stay; only a receiver read whole is written to.
                Configuration read;
                {
                    ReadingInto reading(*this, read);
                    readOutComplete_ = ReadOut();
                }
                if (readOutComplete_) {
                    config_.version = read.version;
                    statusText_ += " - " + VersionText(*read.version);
                    host_.Refresh(refresh::Status);
                    SendConfiguration();
                }
            } else {
                readOutComplete_ = ReadOut();
                if (readOutComplete_) {
                    SetUnsaved(false);
                    // The receiver's configuration: no file's texts or lines belong to it.
                    config_.file = {};
                }
                SetConfigurationName(kReadConfigName);
                changed_ = false;
                OnPlaceSelected(selectedPlace_);
                host_.RestartHistory();
            }
        }
        ApplyCommonEnd();
        return scope.Result();
    }

    // The device table is emptied below: unsent and unsaved work is asked about first.
    if (!AskToKeepWork()) {
        Note(Outcome::Refused, "Cancelled.");
        return scope.Result();
    }
    // The device table goes blank; the relay table keeps its outputs. With
    // the places gone, nothing is left unsent, and what is left is no one's
    // work: it was saved or let go at the question.
    blank_ = true;
    config_.places = NewConfiguration().places;
    changed_ = false;
    SetUnsaved(false);
    EnterDisconnected();
    host_.RestartHistory();
    return scope.Result();
}

void Configurator::EnterDisconnected()
{
    if (HasConnection() || IsReceiveThreadRunning() || IsModuleLoaded())
        Disconnect();
    line_ = LineState::Disconnected;
    readOutComplete_ = true;
    config_.version.reset();
    statusText_ = kNotConnectedStatus;
    statusNote_.clear();
    CloseLogFile();
    ApplyCommonEnd();
}

void Configurator::OnConnectionLost(const std::string& reason)
{
    if (!IsConnected() && !HasConnection())
        return;
    // The tables and the unsent-changes state stay: the user may save them,
    // or send them once the receiver is back.
    EnterDisconnected();
    lostLineTold_ = true;
    Tell(kConnectionLost + (reason.empty() ? std::string() : "\n" + reason) + PartlySentText() + "\n\n" +
             kConnectionLostNextStep,
         "Error!", Icon::Error, Outcome::Failed);
    // Set once its own box is answered, so that only a later error replaces it.
    if (!IsConnected()) {
        statusText_ = kLostLineStatus;
        host_.Refresh(refresh::Status);
    }
}

void Configurator::BeginReadOut()
{
    OpenWaitDialog("\nPlease wait while retrieve information from the receiver...");
    line_ = LineState::Connected;
    statusText_ = "\nConnected via " + port_;
    host_.Refresh(refresh::Controls | refresh::Status);
    link_.ClearBuffers();
    PumpPause();
}

void Configurator::OnErrorShown()
{
    if (IsConnected() || statusText_ != kLostLineStatus)
        return;
    statusText_ = kNotConnectedStatus;
    host_.Refresh(refresh::Status);
}

void Configurator::ApplyCommonEnd()
{
    CloseWaitDialog();
    host_.Refresh(refresh::Controls | refresh::Status | refresh::DeviceTable);
}

}  // namespace zuvo
