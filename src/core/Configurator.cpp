#include "core/Configurator.h"

#include "config/Tables.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {
constexpr const char* kModuleMissing = "Cannot find communication module libLinkPort.so!";
constexpr const char* kModuleUnloadable = "Cannot open communication module libLinkPort.so!";
constexpr const char* kLogOpenFailure = "Cannot open LOG file for saving!";
constexpr const char* kBusySending = "A configuration is being sent.";
}  // namespace

Configurator::Configurator(Host& host, CoreOptions options)
    : host_(host), options_(std::move(options)), link_(*this, LinkOptions{options_.modulePath, options_.useDataWait, options_.schedule})
{
}

Configurator::~Configurator()
{
    Shutdown();
}

void Configurator::Initialise()
{
    SetConfigurationName(kNewConfigName);
    const std::string logPath =
        options_.logPath.empty() ? CommLog::DefaultPath(options_.programName) : options_.logPath;
    link_.Log().Init(logPath);
    config_ = Configuration{};
    blank_ = true;
    changed_ = false;
    SetUnsaved(false);
    EnterDisconnected();
    host_.Refresh(refresh::All);
}

void Configurator::OpenWaitDialog(const std::string& text)
{
    if (waitDialogOpen_)
        host_.CloseWaitDialog();
    waitDialogOpen_ = true;
    host_.OpenWaitDialog(text);
}

void Configurator::CloseWaitDialog()
{
    if (!waitDialogOpen_)
        return;
    waitDialogOpen_ = false;
    host_.CloseWaitDialog();
}

void Configurator::Shutdown()
{
    CloseWaitDialog();
    if (HasConnection() || IsReceiveThreadRunning() || IsModuleLoaded())
        Disconnect();
    link_.Log().Close();
    // Ended on purpose: the next run need not keep this log.
    link_.Log().EndSession();
}

void Configurator::SetDescription(int row, const std::string& text)
{
    if (row >= 0 && row < kDeviceRows)
        config_.descriptions[static_cast<std::size_t>(row)] = {text, config_.places[static_cast<std::size_t>(row)].device};
}

void Configurator::AdoptDescription(int row)
{
    if (row < 0 || row >= kDeviceRows)
        return;
    zuvo::Description& d = config_.descriptions[static_cast<std::size_t>(row)];
    if (d.device.Empty())
        d.device = config_.places[static_cast<std::size_t>(row)].device;
}

void Configurator::ShowOfflineStatus()
{
    if (IsConnected() || blank_)
        return;
    std::string text = kOfflineStatus;
    const std::size_t slash = configName_.find_last_of('/');
    text.replace(text.find("<name>"), 6, slash == std::string::npos ? configName_ : configName_.substr(slash + 1));
    statusText_ = "\n" + text;
    host_.Refresh(refresh::Status);
}

void Configurator::SetConfigurationName(std::string name)
{
    configName_ = std::move(name);
    host_.Refresh(refresh::Title);
    ShowOfflineStatus();
}

std::string Configurator::Title() const
{
    return std::string(kWindowCaption) + " ver. " + ZUVO_VERSION + " - " + (unsaved_ ? "*" : "") + configName_;
}

void Configurator::MarkChanged()
{
    changed_ = true;
    SetUnsaved(true);
    // What was sent is no longer what the tables hold.
    SetStatusNote({});
}

void Configurator::SetStatusNote(std::string note)
{
    if (statusNote_ == note)
        return;
    statusNote_ = std::move(note);
    host_.Refresh(refresh::Status);
}

void Configurator::NoteVerified(bool same)
{
    SetStatusNote(same ? kSentAndVerified : kSentButDifferent);
}

void Configurator::SetUnsaved(bool unsaved)
{
    if (unsaved_ == unsaved)
        return;
    unsaved_ = unsaved;
    host_.Refresh(refresh::Title);
}

bool NamesAFile(const std::string& name)
{
    return !name.empty() && name != kNewConfigName && name != kReadConfigName;
}

bool Configurator::AskToSaveUnsaved(const std::string& notSent)
{
    if (!unsaved_)
        return true;
    const std::string what = NamesAFile(configName_) ? configName_ : "a new configuration";
    const Answer answer = host_.ShowMessage((notSent.empty() ? "" : notSent + "\n\n") + "Save changes to " + what + "?",
                                            "Confirmation", Buttons::YesNoCancel, Icon::Question);
    if (answer == Answer::Cancel)
        return false;
    // A save that failed or was cancelled would lose the work all the same.
    return answer == Answer::No || OnSaveConfig().outcome == Outcome::Done;
}

bool Configurator::AskToKeepWork()
{
    std::string notSent;
    if (IsConnected() && changed_) {
        const Answer answer =
            host_.ShowMessage(kChangedQuestion, "Confirmation", Buttons::YesNoCancel, Icon::Question);
        if (answer == Answer::Cancel)
            return false;
        // The send's own box said why; the question says what it means here.
        if (answer == Answer::Yes && SendConfiguration().outcome != Outcome::Done)
            notSent = "Sending did not complete: the receiver does not hold this configuration.";
    }
    // Sent or not, the edits are not in a file yet.
    return AskToSaveUnsaved(notSent);
}

void Configurator::OnPlaceSelected(int item)
{
    selectedPlace_ = item >= 0 && item < kDeviceRows ? item : -1;
    descriptionText_ = (item >= 0 && item < kDeviceRows) ? Description(item) : std::string();
    host_.Refresh(refresh::Description);
}

void Configurator::OnSetDescription()
{
    if (RefusedWhileSending() || blank_)
        return;
    const int place = SelectedPlaceOrAsk();
    if (place < 0)
        return;
    if (auto text = host_.EditDescription(Description(place)); text && *text != Description(place)) {
        SetDescription(place, *text);
        SetUnsaved(true);
    }
    OnPlaceSelected(place);
    host_.FocusDeviceTable();
}

bool Configurator::Connect()
{
    BusyCursor busy(host_);
    lostLineTold_ = false;
    const Link::Connection connection = link_.Connect(port_);
    const std::string& error = connection.text;
    switch (connection.result) {
    case Link::ConnectResult::Connected:
        return true;
    case Link::ConnectResult::ModuleMissing:
        AddLogLine(link_.LastModuleSearch().LookedText());
        Tell(kModuleMissing, "Error!", Icon::Error, Outcome::Failed);
        return false;
    case Link::ConnectResult::ModuleUnloadable:
        Tell(kModuleUnloadable + (error.empty() ? std::string() : "\n" + error), "Error!", Icon::Error,
             Outcome::Failed);
        return false;
    case Link::ConnectResult::Refused:
        if (!error.empty())
            Tell(error, "Error!", Icon::Error, Outcome::Failed);
        else
            Note(Outcome::Failed, "The port could not be opened.");
        return false;
    }
    return false;
}

void Configurator::Disconnect()
{
    BusyCursor busy(host_);
    link_.Disconnect();
}

std::string Configurator::FrameLogText(const RFMSG& msg, bool received)
{
    return zuvo::FormatLogText(msg, received);
}

void Configurator::OnLogLine(const std::string& line, bool written)
{
    if (!link_.OnReceiveThread()) {
        // Told, but no command fails for it: the receiver answered all the
        // same (a read-back that matched still verifies a send).
        if (!written)
            host_.ShowMessage(kLogOpenFailure, "Error!", Buttons::Ok, Icon::Error);
        host_.ShowLogLine(line);
        return;
    }
    // Handed over in order and without waiting for the window thread, which
    // also writes the line to the file: the thread reading the line never
    // waits for the disk.
    Host* host = &host_;
    if (!written)
        host->Post([host] { host->ShowMessage(kLogOpenFailure, "Error!", Buttons::Ok, Icon::Error); });
    host->Post([this, alive = std::weak_ptr<const bool>(alive_), host, line] {
        if (!alive.expired())
            link_.Log().Write();
        host->ShowLogLine(line);
    });
}

void Configurator::OnSendError(const std::string& text)
{
    // What a send got through is known on the window thread only.
    ShowMessageOnWindowThread(link_.OnReceiveThread() ? text : text + PartlySentText(), "Error!", Icon::Error);
}

void Configurator::OnRecordQueued()
{
    // A host may outlive its core (tests start cores one after another on
    // one host): a call posted by a core already gone does nothing.
    host_.Post([this, alive = std::weak_ptr<const bool>(alive_)] {
        if (!alive.expired())
            OnRfMessage();
    });
}

void Configurator::OnLineLost(const std::string& reason)
{
    host_.Post([this, alive = std::weak_ptr<const bool>(alive_), reason] {
        if (!alive.expired())
            OnConnectionLost(reason);
    });
}

bool Configurator::RefusedWhileSending()
{
    if (IsSending())
        Note(Outcome::Refused, kBusySending);
    return IsSending();
}

void Configurator::Tell(const std::string& text, const std::string& caption, Icon icon, Outcome outcome)
{
    Note(outcome, text);
    host_.ShowMessage(text, caption, Buttons::Ok, icon);
}

void Configurator::Note(Outcome outcome, const std::string& text)
{
    for (CommandResult* result : results_) {
        if (outcome > result->outcome) {
            result->outcome = outcome;
            result->text = text;
        }
    }
}

void Configurator::ShowMessageOnWindowThread(const std::string& text, const std::string& caption, Icon icon)
{
    if (!link_.OnReceiveThread()) {
        Tell(text, caption, icon, Outcome::Failed);
        return;
    }
    // The receive thread never waits for the window thread: the box is shown
    // there later while this thread goes on.
    Host* host = &host_;
    host->Post([host, text, caption, icon] { host->ShowMessage(text, caption, Buttons::Ok, icon); });
}

}  // namespace zuvo
