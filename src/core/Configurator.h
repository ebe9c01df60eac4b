// The tool's state and logic without any widget: the configuration, link,
// message queue, waits, log and every command. One per main window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/Configuration.h"
#include "config/EditRules.h"
#include "config/IniFile.h"
#include "core/CommandResult.h"
#include "core/Host.h"
#include "link/CommLog.h"
#include "link/Frame.h"
#include "link/Link.h"
#include "protocol/ConfigCodec.h"

namespace zuvo {

constexpr const char* kWindowCaption = "ZUVO Receiver Configuration Tool";
constexpr const char* kNewConfigName = "New ZUVO Configuration";
constexpr const char* kReadConfigName = "Configuration from ZUVO";
constexpr const char* kChangedQuestion =
    "The configuration was changed. Do you wish to send it to the ZUVO?";
constexpr const char* kSelectDeviceText = "Please select device in the list!";
// The status while a configuration is edited with no receiver connected.
constexpr const char* kOfflineStatus = "Editing <name> without a receiver";
// A send that was not read back; a read-back that matched says so instead.
constexpr const char* kSentNotVerified = "Configuration sent (not verified)";
constexpr const char* kSentAndVerified = "Configuration sent and verified";
constexpr const char* kSentButDifferent = "Configuration sent; the receiver holds something else";

// True when name is a file's path, not one of the names that mean "no file".
bool NamesAFile(const std::string& name);

struct CoreOptions {
    std::string modulePath;  // empty: libLinkPort.so from LinkModule::SearchDirs
    std::string logPath;     // empty: CommLog::DefaultPath of the program
    std::string programName = "zuvo-config";
    // False: the receive loop polls every 1 ms even when the module can wait
    // for bytes (for measuring the difference).
    bool useDataWait = true;
    LineSchedule schedule;
};

struct VerifiedSend;

class Configurator : private LinkListener {
    friend class ConfiguratorTestPeer;

public:
    explicit Configurator(Host& host, CoreOptions options = {});
    ~Configurator();
    Configurator(const Configurator&) = delete;
    Configurator& operator=(const Configurator&) = delete;

    // Start-up as the main window's initialisation ends: tables built, log
    // prepared, then the not-connected state (OnConnect's disconnect path).
    void Initialise();
    // The main window's destruction: disconnect without asking, close the log.
    void Shutdown();

    // --- State drawn by the window ---------------------------------------
    // The configuration the window shows, with its descriptions and the
    // receiver's version when one was reported.
    const Configuration& CurrentConfiguration() const { return config_; }
    // True at start and after a disconnect: the device table shows no
    // place's fields until a configuration is read, opened or created.
    bool IsBlank() const { return blank_; }
    // The tables take edits: a configuration is shown and no send runs,
    // with a receiver connected or not.
    bool IsEditable() const { return !blank_ && line_ != LineState::Sending; }
    // The description shown at a place: the one written for the device the
    // place holds now, empty for any other.
    const std::string& Description(int row) const { return config_.DescriptionAt(row); }
    // Written for the device the place holds now.
    void SetDescription(int row, const std::string& text);
    // The version the connected receiver reported at the last read-out.
    const std::optional<ReceiverVersion>& Version() const { return config_.version; }
    const std::string& DescriptionText() const { return descriptionText_; }
    const std::string& ConfigurationName() const { return configName_; }
    std::string Title() const;  // caption + " ver. " + version + " - " + name
    // The connection's status; after a send, a first line says how it ended.
    std::string StatusText() const { return statusNote_ + statusText_; }
    // An error box was answered: a note of a lost line gives way to it.
    void OnErrorShown();
    bool IsConnected() const { return line_ != LineState::Disconnected; }
    bool IsChanged() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }
    // Changed since the configuration was last saved to or read from a file
    // or read from the receiver; the title then shows a "*".
    bool IsUnsaved() const { return unsaved_; }
    void SetUnsaved(bool unsaved);
    // Before the tables are replaced or emptied (New, Open, Connect,
    // Disconnect, Exit): while connected with unsent changes the send question
    // (Yes sends), then the save question for edits not in a file. False when
    // the user cancelled either; the command then stops.
    bool AskToKeepWork();
    std::string ConnectText() const { return IsConnected() ? "&Disconnect" : "&Connect"; }
    std::string LearnText() const { return line_ == LineState::Learning ? "Stop Learning" : "Learn Device"; }
    // True while SendConfiguration runs: commands that edit or exchange are refused.
    bool IsSending() const { return line_ == LineState::Sending; }

    // Port name ("ttyUSB0") or path; the line settings are "<port>,115200,8,N,1".
    void SetPort(const std::string& port) { port_ = port; }
    const std::string& Port() const { return port_; }
    void SetLearnTimeoutMs(int ms) { learnTimeoutMs_ = ms; }

    // --- Commands ----------------------------------------------------------
    CommandResult OnConnect();
    // Done only when the user agreed and the configuration went out whole.
    CommandResult OnSetConfiguration();
    CommandResult SendConfiguration();
    CommandResult OnLearnDevice();
    void OnDeleteDevice();
    void OnDeleteAllDevices();
    void OnSetDescription();
    void OnNewConfig();
    CommandResult OnOpenConfig();
    // The rest of OnOpenConfig for a file already read: the question, then the
    // file over the configuration, then its name.
    CommandResult OpenConfig(const std::string& path, const IniFile& file);
    // Work kept from an earlier run, back in the tables under its name as
    // unsaved and unsent changes (asks first, as Open does, over work of this run).
    CommandResult RestoreWork(const std::string& name, const IniFile& file);
    CommandResult OnSaveConfig();
    CommandResult OnSaveConfigAs();

    // --- Edits in the tables -------------------------------------------------
    // One edit under the editing rules: their warnings are shown, and every
    // edit, applied or refused, marks the configuration changed.
    CellAnswer OnEdit(const Edit& edit);
    // The user selected a place (0..179; anything else: none): its
    // description is shown.
    void OnPlaceSelected(int item);
    // Undo and redo: the tables show value again (the receiver's version
    // stays), unsent and unsaved as given. Refused while sending or blank.
    bool SetValue(const Configuration& value, bool changed, bool unsaved);

    // Passes of the receive loop since construction (each one a wake-up).
    std::uint64_t ReceivePasses() const { return link_.ReceivePasses(); }
    // Frames heard from the receiver since construction: none means it never answered.
    std::uint64_t FramesReceived() const { return link_.FramesReceived(); }

    // False while connected after a read-out that did not complete: the
    // configuration is not the receiver's configuration, so nothing is sent.
    bool IsReadOutComplete() const { return readOutComplete_; }

    // The wait dialog, at most one; opening again replaces it.
    void OpenWaitDialog(const std::string& text);
    void CloseWaitDialog();
    bool IsWaitDialogOpen() const { return waitDialogOpen_; }

    CommLog& Log() { return link_.Log(); }
    const CoreOptions& Options() const { return options_; }

private:
    // The read-back (Verify.cpp) reads into a value of its own and notes
    // what it found.
    friend Result<Configuration> ReadReceiver(Configurator& core);
    friend VerifiedSend VerifySent(Configurator& core, const CommandResult& sent);
    // Reads the receiver's configuration over the open connection into the
    // caller's value; the window's configuration, status text and changed state stay
    // as they were. Fails (after the read-out's own boxes) when it did not
    // come back whole; refused while sending, learning or not connected.
    CommandResult ReadReceiverInto(Configuration& config);
    // After a send's read-back: whether the receiver holds what was sent.
    void NoteVerified(bool same);

    // The commands' own steps; tests reach them through ConfiguratorTestPeer.
    void SetConfigurationName(std::string name);
    // The place a device heard now fills, -1 when not learning.
    int LearningPlace() const { return line_ == LineState::Learning ? pending_.learningPlace : -1; }
    // Before unsaved work is replaced or dropped: "Save changes to <file>?"
    // (or "a new configuration" where no file belongs to the tables). Yes
    // saves as Save would; false when the user cancels or the save fails.
    // notSent, when given, comes first: why the question follows a send.
    bool AskToSaveUnsaved(const std::string& notSent = {});

    // The line, the waits and the handling of what comes in: the commands'
    // own steps (tests reach them through ConfiguratorTestPeer).
    std::uint8_t AwaitedId() const { return pending_.id; }
    // Opens the line to the port, telling the user why when it cannot.
    bool Connect();
    void Disconnect();
    bool SendBytes(const std::uint8_t* bytes, std::size_t count) { return link_.SendBytes(bytes, count); }
    bool SendFrame(const RFMSG& msg) { return link_.SendFrame(msg); }
    bool HasConnection() const { return link_.HasConnection(); }
    bool IsModuleLoaded() const { return link_.IsModuleLoaded(); }
    bool IsReceiveThreadRunning() const { return link_.IsReceiveThreadRunning(); }
    // One turn of the host's loop after a millisecond's rest; false when the
    // host asks the command to stop (every running command's result says so).
    bool Pump();
    // The host has asked the innermost running command to stop.
    bool Interrupted() const { return !results_.empty() && results_.back()->interrupted; }
    // Pauses (the schedule's pause when ms < 0) while dispatching events.
    void PumpPause(int ms = -1);
    // Waits for the pending reply to come in; false when it did not.
    bool AwaitReply(int timeoutMs);
    bool SendAndAwait(const RFMSG& request, int timeoutMs);
    // Hands every queued record to HandleMessage, oldest first.
    void OnRfMessage();
    void HandleMessage(const RFMSG& msg);
    std::size_t QueuedMessages() const { return link_.QueuedRecords(); }
    void AddLogLine(const std::string& text) { link_.AddLogLine(text); }  // any thread
    void CloseLogFile() { link_.Log().Close(); }

    // What the line tells its owner.
    std::string FrameLogText(const RFMSG& msg, bool received) override;
    void OnLogLine(const std::string& line, bool written) override;
    void OnSendError(const std::string& text) override;
    void OnRecordQueued() override;
    void OnLineLost(const std::string& reason) override;

    void ShowMessageOnWindowThread(const std::string& text, const std::string& caption, Icon icon);

    // Shows an OK box and notes it for every command running, so each can
    // return what it told the user.
    void Tell(const std::string& text, const std::string& caption, Icon icon, Outcome outcome);
    // Notes an outcome without a box.
    void Note(Outcome outcome, const std::string& text);
    // Collects what one command tells the user while it runs (commands nest).
    class ResultScope {
    public:
        explicit ResultScope(Configurator& core) : core_(core) { core_.results_.push_back(&result_); }
        ~ResultScope() { core_.results_.pop_back(); }
        ResultScope(const ResultScope&) = delete;
        ResultScope& operator=(const ResultScope&) = delete;
        CommandResult& Result() { return result_; }

    private:
        Configurator& core_;
        CommandResult result_;
    };
    void ApplyCommonEnd();
    // The reply a command waits for now: its ID, its list, its whole length.
    bool IsAwaitedReply(const RFMSG& msg) const;
    void ApplyReply(const RFMSG& msg);
    // Sends one list and waits for the receiver to take it: what it said.
    // Tells the user when it was refused or not acknowledged.
    SendProgress::List SendListAcknowledged(const RFMSG& list, int pauseMs);
    // While a send stops early: which lists the receiver took, and that it
    // may hold part of the new configuration (empty before the first list).
    std::string PartlySentText() const;
    // A device came into a place by learning: a description written for the
    // empty place now belongs to it.
    void AdoptDescription(int row);
    // Places and outputs as a new configuration has them; the descriptions
    // and the receiver's version stay.
    void ResetConfiguration();
    // Shows the rules' boxes, each after its beep.
    void ShowWarnings(const std::vector<RuleWarning>& warnings);
    // Without a receiver, the status names what is being edited.
    void ShowOfflineStatus();
    // An edit: unsent to the receiver and unsaved to a file.
    void MarkChanged();
    // The first line of the status: how the last send ended (empty: nothing).
    void SetStatusNote(std::string note);
    // The line went away: disconnect as Disconnect would, without asking,
    // keeping the tables, and say why.
    void OnConnectionLost(const std::string& reason);
    // The line closed and the status, version and log as they are without
    // a receiver (the tables are the caller's business).
    void EnterDisconnected();
    // The pauses of a send dispatch events, so commands can arrive while one
    // runs: anything that edits or exchanges is refused until it ends.
    bool RefusedWhileSending();
    // The port is open: the wait box, the connected status, a clean line.
    void BeginReadOut();
    // Connect's read-out; on failure the configuration is put back as it was.
    bool ReadOut();
    // Tells the user why nothing is sent after an incomplete read-out.
    bool RefuseAfterIncompleteReadOut();
    // The selected place, or -1 after telling the user to pick one.
    int SelectedPlaceOrAsk();

    Host& host_;
    CoreOptions options_;

    Configuration config_;
    bool blank_ = true;
    int selectedPlace_ = -1;  // the place the user selected in the device table, -1 for none
    std::string descriptionText_;
    std::string configName_ = kNewConfigName;
    std::string statusText_;
    std::string statusNote_;  // the status's first line (statusText_ starts a second)
    std::string port_ = "ttyS0";

    bool changed_ = false;
    bool unsaved_ = false;

    // The line: one state at a time. A send ends a learning still waiting.
    enum class LineState { Disconnected, Connected, Sending, Learning };
    LineState line_ = LineState::Disconnected;
    // What a command waits for on the line now.
    struct PendingReply {
        std::uint8_t id = 0;            // the awaited message, 0 for none
        int list = -1;                  // the number of an awaited device list
        Configuration* into = nullptr;  // where replies go; nullptr: the window's configuration
        enum class Ack { None, Waiting, Taken, Refused };
        Ack ack = Ack::None;            // of the list being sent
        int learningPlace = -1;         // while learning: the place a device heard fills
        bool learned = false;           // a device came into it
    };
    PendingReply pending_;
    // The awaited reply for the length of a wait (attempts included).
    class Awaiting {
    public:
        Awaiting(Configurator& core, std::uint8_t id, int list) : core_(core)
        {
            core_.pending_.id = id;
            core_.pending_.list = list;
        }
        ~Awaiting() { core_.pending_.id = 0, core_.pending_.list = -1; }
        Awaiting(const Awaiting&) = delete;
        Awaiting& operator=(const Awaiting&) = delete;

    private:
        Configurator& core_;
    };
    // Replies go into the caller's value for the length of a read.
    class ReadingInto {
    public:
        ReadingInto(Configurator& core, Configuration& into) : core_(core), before_(core.pending_.into)
        {
            core_.pending_.into = &into;
        }
        ~ReadingInto() { core_.pending_.into = before_; }
        ReadingInto(const ReadingInto&) = delete;
        ReadingInto& operator=(const ReadingInto&) = delete;

    private:
        Configurator& core_;
        Configuration* before_;
    };
    // A state of the line for the length of a send or a learning; a line
    // lost meanwhile stays lost, and a learning a send ended stays ended.
    class LineStateScope {
    public:
        LineStateScope(Configurator& core, LineState state) : core_(core), state_(state), before_(core.line_)
        {
            core_.line_ = state;
        }
        ~LineStateScope()
        {
            if (core_.line_ == state_)
                core_.line_ = before_ == LineState::Learning ? LineState::Connected : before_;
        }
        LineStateScope(const LineStateScope&) = delete;
        LineStateScope& operator=(const LineStateScope&) = delete;

    private:
        Configurator& core_;
        LineState state_;
        LineState before_;
    };
    // The progress of the send under way, nullptr outside a send.
    const SendProgress* sendProgress_ = nullptr;
    bool lostLineTold_ = false;  // the line went away since the last connect, and its box said so
    bool readOutComplete_ = true;
    int learnTimeoutMs_ = 60000;
    bool waitDialogOpen_ = false;

    // Expires with the core, so calls it posted and the host runs later can
    // tell; declared before the link, so it outlives the receive thread.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    Link link_;
    std::vector<CommandResult*> results_;  // of the commands running, outermost first
};

}  // namespace zuvo
