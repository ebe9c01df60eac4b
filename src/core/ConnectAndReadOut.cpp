#include <algorithm>

#include "core/Configurator.h"
#include "link/Clock.h"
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

void Configurator::PumpPause(int ms)
{
    const Deadline deadline(ms < 0 ? Schedule().pumpPauseMs : ms);
    while (!deadline.Passed()) {
        SleepMs(1);
        host_.PumpOne();
    }
}

bool Configurator::AwaitReply(std::uint8_t id, int timeoutMs)
{
    awaitedId_ = id;
    const int grace = std::min(Schedule().replyGraceMs, timeoutMs);
    const Deadline deadline(timeoutMs - grace);
    SleepMs(grace);
    while (!deadline.Passed() && awaitedId_ != 0 && HasConnection()) {
        SleepMs(1);
        host_.PumpOne();
    }
    return awaitedId_ == 0;
}

bool Configurator::SendAndAwait(const RFMSG& request, int timeoutMs)
{
    awaitedList_ = request.id == msgid::DeviceList && request.dataLen > 0 ? request.data[0] : -1;
    bool answered = false;
    for (int attempt = 0; attempt < kAttempts && !answered; ++attempt)
        answered = SendFrame(request) && AwaitReply(request.id, timeoutMs);
    awaitedList_ = -1;
    // A line that went away has had its own box: one box per failure.
    if (!answered && !lostLineTold_)
        Tell(kCommunicationProblem, "ERROR!", Icon::Error, Outcome::Failed);
    else if (!answered)
        Note(Outcome::Failed, kCommunicationProblem);
    return answered;
}

bool Configurator::ReadOut()
{
    if (!readInto_)
        config_.version.reset();
    const Configuration before = config_;
    const bool blankBefore = blank_;
    // Stops at the first request that stays unanswered.
    const bool complete = SendAndAwait(Request(msgid::Version), 500) &&
                          SendAndAwait(DeviceListRequest(0), 1000) &&
                          SendAndAwait(DeviceListRequest(1), 1000) &&
                          SendAndAwait(DeviceListRequest(2), 1000) &&
                          SendAndAwait(Request(msgid::OutputConfig), 1000);
    // Half a configuration must not pass for the receiver's: a later send
    // would write its blanks back. (A disconnect inside the wait has emptied
    // the device table already.)
    if (!complete && connected_ && !readInto_) {
        config_ = before;
        blank_ = blankBefore;
        host_.Refresh(refresh::DeviceTable | refresh::RelayTable);
    }
    return complete;
}

bool Configurator::RefuseAfterIncompleteReadOut()
{
    if (readOutComplete_ || !connected_)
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
    if (!connected_ && !HasConnection()) {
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
                readInto_ = &read;
                readOutComplete_ = ReadOut();
                readInto_ = nullptr;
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
    if (HasConnection())
        Disconnect();

    // The device table goes blank; the relay table keeps its outputs. With
    // the places gone, nothing is left unsent, and what is left is no one's
    // work: it was saved or let go at the question.
    blank_ = true;
    config_.places = NewConfiguration().places;
    changed_ = false;
    SetUnsaved(false);
    connected_ = false;
    readOutComplete_ = true;
    config_.version.reset();
    statusText_ = kNotConnectedStatus;
    statusNote_.clear();
    CloseLogFile();
    ApplyCommonEnd();
    host_.RestartHistory();
    return scope.Result();
}

void Configurator::OnConnectionLost(const std::string& reason)
{
    if (!connected_ && !HasConnection())
        return;
    Disconnect();
    lostLineTold_ = true;
    // The tables and the unsent-changes state stay: the user may save them,
    // or send them once the receiver is back.
    connected_ = false;
    readOutComplete_ = true;
    config_.version.reset();
    statusText_ = kNotConnectedStatus;
    statusNote_.clear();
    CloseLogFile();
    ApplyCommonEnd();
    Tell(kConnectionLost + (reason.empty() ? std::string() : "\n" + reason) + PartlySentText() + "\n\n" +
             kConnectionLostNextStep,
         "Error!", Icon::Error, Outcome::Failed);
    // Set once its own box is answered, so that only a later error replaces it.
    if (!connected_) {
        statusText_ = kLostLineStatus;
        host_.Refresh(refresh::Status);
    }
}

void Configurator::BeginReadOut()
{
    OpenWaitDialog("\nPlease wait while retrieve information from the receiver...");
    connected_ = true;
    statusText_ = "\nConnected via " + port_;
    host_.Refresh(refresh::Controls | refresh::Status);
    link_.ClearBuffers();
    PumpPause();
}

void Configurator::OnErrorShown()
{
    if (connected_ || statusText_ != kLostLineStatus)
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
