// The line to the receiver: the communication module, the connection, the
// send lock, the receive thread and the queue of received records, and the
// communication log. One per core object; its owner is told what happens on
// the line through a listener.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "link/CommLog.h"
#include "link/Frame.h"
#include "link/LinkModule.h"
#include "text/Clock.h"

namespace zuvo {

class LinkListener {
public:
    virtual ~LinkListener() = default;
    // The log text of a frame that went out (received false) or came in.
    // Any thread; must not block.
    virtual std::string FrameLogText(const RFMSG& msg, bool received) = 0;
    // A line went to the log, or could not be written there. Any thread.
    virtual void OnLogLine(const std::string& line, bool written) = 0;
    // The module refused a send and said why. Any thread.
    virtual void OnSendError(const std::string& text) = 0;
    // A received record waits in the queue. Receive thread.
    virtual void OnRecordQueued() = 0;
    // The device went away (unplugged, line closed); the receive thread has
    // stopped. reason is the module's text. Receive thread.
    virtual void OnLineLost(const std::string& reason) = 0;
};

struct LinkOptions {
    std::string modulePath;  // empty: libLinkPort.so from LinkModule::SearchDirs
    // False: poll every 1 ms even when the module can wait for bytes (for
    // measuring the difference).
    bool useDataWait = true;
    LineSchedule schedule;
};

class Link {
public:
    enum class ConnectResult { Connected, ModuleMissing, ModuleUnloadable, Refused };
    // Done when connected; otherwise Failed, why, and the module's text or the
    // loader's (empty when there is none).
    struct Connection : Status {
        ConnectResult result = ConnectResult::Connected;
    };

    Link(LinkListener& listener, LinkOptions options);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Closes what is open, loads the module, opens port ("ttyUSB0" or a path)
    // at 115200 8N1 and starts the receive thread.
    Connection Connect(const std::string& port);
    // Stops the receive thread, closes the connection, unloads the module.
    void Disconnect();

    // Whole frames, serialised; the log line follows the frame out. False
    // without a connection or when the module refuses (OnSendError tells why).
    bool SendFrame(const RFMSG& msg);
    bool SendBytes(const std::uint8_t* bytes, std::size_t count);
    void ClearBuffers();

    // Oldest received record; false when none waits.
    bool TakeRecord(RFMSG& record);
    std::size_t QueuedRecords() const;

    // Time-stamps, appends and publishes one log line. Any thread.
    void AddLogLine(const std::string& text);
    CommLog& Log() { return log_; }

    bool HasConnection() const { return connection_.load() != 0; }
    bool IsModuleLoaded() const { return module_.Loaded(); }
    // Where the last Connect looked for the module.
    const ModuleSearch& LastModuleSearch() const { return moduleSearch_; }
    bool IsReceiveThreadRunning() const { return running_.load(); }
    bool OnReceiveThread() const { return std::this_thread::get_id() == receiveThreadId_.load(); }
    // Passes of the receive loop since construction (each one a wake-up).
    std::uint64_t ReceivePasses() const { return receivePasses_.load(); }
    // Frames the receiver sent that came in whole, since construction.
    std::uint64_t FramesReceived() const { return framesReceived_.load(); }

private:
    void ReceiveThread();
    bool WriteLog();  // the lines handed over, unless on the receive thread
    // Done, or Failed with the module's reason (empty when the module cannot tell one).
    Status SendThroughModule(const std::uint8_t* bytes, std::size_t count);
    std::string ModuleErrorText() const;
    void SignalStop();
    void PauseOneMs();

    LinkListener& listener_;
    LinkOptions options_;
    LinkModule module_;
    ModuleSearch moduleSearch_;
    std::atomic<LinkHandleValue> connection_{0};
    std::mutex sendMutex_;

    std::thread receiveThread_;
    std::atomic<std::thread::id> receiveThreadId_{};
    std::atomic<bool> running_{false};
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stopSignalled_ = false;
    int wakeFd_ = -1;  // eventfd: wakes a receive thread asleep in the module's wait

    mutable std::mutex queueMutex_;
    std::deque<RFMSG> queue_;

    CommLog log_;
    std::atomic<std::uint64_t> receivePasses_{0};
    std::atomic<std::uint64_t> framesReceived_{0};
};

}  // namespace zuvo
