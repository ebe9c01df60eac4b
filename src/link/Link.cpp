#include "link/Link.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "text/Clock.h"
#include "text/TextCodec.h"

namespace zuvo {

namespace {

constexpr const char* kClientName = "ZUVO Config";
constexpr int kReadBufferSize = 65536;
// Longest sleep in the module's wait: without a wake-up descriptor a stop
// must be seen within this (Disconnect signals every 300 ms); with one, only
// the parser's silence time-out needs a pass now and then.
constexpr int kDataWaitMs = 100;
constexpr int kWakeableWaitMs = 1000;

}  // namespace

Link::Link(LinkListener& listener, LinkOptions options) : listener_(listener), options_(std::move(options)) {}

Link::~Link()
{
    // A line already closed needs no second round of pauses on the way out.
    if (receiveThread_.joinable() || module_.Loaded() || connection_.load() != 0)
        Disconnect();
    log_.Close();
}

Link::Connection Link::Connect(const std::string& port)
{
    const auto failed = [](ConnectResult result, std::string text) {
        Connection connection;
        connection.outcome = Outcome::Failed;
        connection.text = std::move(text);
        connection.result = result;
        return connection;
    };
    Disconnect();
    SleepMs(options_.schedule.moduleSettleMs);

    moduleSearch_ = LinkModule::Find(options_.modulePath);
    if (moduleSearch_.found.empty())
        return failed(ConnectResult::ModuleMissing, {});
    if (Status loaded = module_.Load(moduleSearch_.found); !loaded.Ok())
        return failed(ConnectResult::ModuleUnloadable, std::move(loaded.text));

    const LinkModuleOps& ops = module_.Ops();
    const std::string client = Utf8ToAnsi(kClientName);
    if (ops.ConfigParams) {
        const std::string settings = Utf8ToAnsi(port + ",115200,8,N,1");
        ops.ConfigParams(client.c_str(), settings.c_str());
    }
    if (!ops.WaitForConnect)
        return failed(ConnectResult::Refused, {});

    connection_.store(ops.WaitForConnect(client.c_str()));
    if (connection_.load() == 0)
        return failed(ConnectResult::Refused, ModuleErrorText());

    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    try {
        receiveThread_ = std::thread(&Link::ReceiveThread, this);
    } catch (const std::system_error&) {
        return failed(ConnectResult::Refused, {});
    }
    AddLogLine("Communication connected...");
    return {};
}

void Link::SignalStop()
{
    {
        std::lock_guard lock(stopMutex_);
        stopSignalled_ = true;
    }
    stopCv_.notify_all();
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
}

void Link::Disconnect()
{
    const bool wasLoaded = module_.Loaded();

    if (receiveThread_.joinable()) {
        // Signalled even when the flag is still clear: a thread that has not
        // reached its loop yet then leaves it at once.
        SignalStop();
        while (running_.load()) {
            SleepMs(options_.schedule.stopSignalMs);
            if (running_.load())
                SignalStop();
        }
        receiveThread_.join();
        std::lock_guard lock(stopMutex_);
        stopSignalled_ = false;
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }

    SleepMs(options_.schedule.moduleSettleMs);
    if (module_.Loaded()) {
        const LinkModuleOps& ops = module_.Ops();
        if (ops.Disconnection && connection_.load() != 0) {
            LinkHandleValue handle = connection_.load();
            ops.Disconnection(&handle);
            SleepMs(options_.schedule.moduleSettleMs);
        }
        // Zeroed also when the module cannot close it: a handle of an unloaded
        // module must not keep the window in its connected path.
        connection_.store(0);
        module_.Unload();
    }
    if (wasLoaded)
        AddLogLine("Communication disconnected...");
}

void Link::ClearBuffers()
{
    const LinkModuleOps& ops = module_.Ops();
    if (ops.ClearBuffers && connection_.load() != 0)
        ops.ClearBuffers(connection_.load());
}

std::string Link::ModuleErrorText() const
{
    const LinkModuleOps& ops = module_.Ops();
    if (!ops.GetErrorString)
        return {};
    char text[1024] = {};
    ops.GetErrorString(text, 1020);
    text[sizeof text - 1] = '\0';
    return AnsiToUtf8(text);
}

Status Link::SendThroughModule(const std::uint8_t* bytes, std::size_t count)
{
    const LinkModuleOps& ops = module_.Ops();
    if (!ops.SendBuffer)
        return Status::Done();
    if (ops.SendBuffer(connection_.load(), bytes, static_cast<unsigned short>(count)) != 0)
        return Status::Done();
    return Status::Failed(ModuleErrorText());
}

bool Link::SendBytes(const std::uint8_t* bytes, std::size_t count)
{
    Status sent;
    {
        std::lock_guard lock(sendMutex_);
        if (connection_.load() == 0)
            return false;
        sent = SendThroughModule(bytes, count);
    }
    // The owner may show a box, which runs a modal loop: never while holding the send lock.
    if (!sent.Ok() && !sent.text.empty())
        listener_.OnSendError(sent.text);
    return sent.Ok();
}

bool Link::SendFrame(const RFMSG& msg)
{
    if (connection_.load() == 0 || msg.dataLen > kMaxFrameData)
        return false;
    std::uint8_t frame[kMaxFrameData + kFrameOverhead];
    const std::size_t count = EncodeFrame(msg, frame);

    Status sent;
    std::string line;
    bool written = false;
    {
        // Frames go out whole and their log lines stand in the order they went out.
        std::lock_guard lock(sendMutex_);
        if (connection_.load() == 0)
            return false;
        sent = SendThroughModule(frame, count);
        if (sent.Ok()) {
            line = CommLog::MakeLine(listener_.FrameLogText(msg, false), std::time(nullptr));
            log_.Push(line);
        }
    }
    // Written without the send lock: the disk never holds up the other thread's frames.
    if (sent.Ok())
        written = WriteLog();
    if (sent.Ok())
        listener_.OnLogLine(line, written);
    else if (!sent.text.empty())
        listener_.OnSendError(sent.text);
    return sent.Ok();
}

void Link::AddLogLine(const std::string& text)
{
    const std::string line = CommLog::MakeLine(text, std::time(nullptr));
    log_.Push(line);
    listener_.OnLogLine(line, WriteLog());
}

bool Link::WriteLog()
{
    // The thread reading the line never waits for the disk: a log file held
    // up would keep answers from whoever waits for them. Its lines are
    // written as their records are taken; a failure is told with the next.
    return OnReceiveThread() ? !log_.Failed() : log_.Write();
}

bool Link::TakeRecord(RFMSG& record)
{
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty())
            return false;
        record = queue_.front();
        queue_.pop_front();
    }
    // The record's line, and those before it, are in the file once it is handled.
    log_.Write();
    return true;
}

std::size_t Link::QueuedRecords() const
{
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

void Link::PauseOneMs()
{
    std::unique_lock lock(stopMutex_);
    stopCv_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stopSignalled_; });
}

void Link::ReceiveThread()
{
    receiveThreadId_.store(std::this_thread::get_id());
    LinkModuleOps ops = module_.Ops();
    if (!options_.useDataWait) {
        ops.WaitForData = nullptr;
        ops.WaitForDataOrWake = nullptr;
    }
    if (!ops.IsBufferNotEmpty || !ops.ReadBuffer)
        return;
    running_.store(true);

    auto stopSignalled = [this] {
        std::lock_guard lock(stopMutex_);
        return stopSignalled_;
    };

    // The receiver's acknowledgements come through: a send must know whether
    // each list was taken or refused.
    FrameParser parser(NowMs(), FrameParser::LinkFrames::Deliver);
    std::vector<std::uint8_t> buffer(kReadBufferSize);
    RFMSG answer{};

    while (connection_.load() != 0 && !stopSignalled()) {
        const LinkHandleValue handle = connection_.load();
        bool announced = false;
        if (ops.WaitForDataOrWake && wakeFd_ >= 0) {
            const int ready = ops.WaitForDataOrWake(handle, wakeFd_, kWakeableWaitMs);
            if (ready < 0) {
                receivePasses_.fetch_add(1, std::memory_order_relaxed);
                listener_.OnLineLost(ModuleErrorText());
                break;
            }
            announced = ready == 1;
        } else if (ops.WaitForData)
            announced = ops.WaitForData(handle, kDataWaitMs) != 0;
        else
            PauseOneMs();
        receivePasses_.fetch_add(1, std::memory_order_relaxed);

        bool gotBytes = false;
        const int waiting = ops.IsBufferNotEmpty(handle);
        if (waiting > 0) {
            const int want = std::min(waiting, kReadBufferSize);
            const int count = std::min(ops.ReadBuffer(handle, buffer.data(), want), want);
            gotBytes = count > 0;
            for (int i = 0; i < count; ++i) {
                const auto outcome = parser.Feed(buffer[static_cast<std::size_t>(i)], NowMs());
                if (outcome == FrameParser::Outcome::Delivered) {
                    const RFMSG& record = parser.Delivered();
                    // An acknowledgement is never acknowledged.
                    if (!IsLinkFrame(record.id)) {
                        answer.id = kIdAck;
                        SendFrame(answer);
                    }
                    AddLogLine(listener_.FrameLogText(record, true));
                    {
                        std::lock_guard lock(queueMutex_);
                        queue_.push_back(record);
                        framesReceived_.fetch_add(1, std::memory_order_relaxed);
                    }
                    listener_.OnRecordQueued();
                } else if (outcome == FrameParser::Outcome::Rejected && !IsLinkFrame(parser.RejectedId())) {
                    answer.id = kIdNak;
                    SendFrame(answer);
                }
            }
        }
        if (!gotBytes) {
            parser.Expire(NowMs());
            // A module that reports bytes it then does not hand over (a line
            // that hung up) would otherwise make this loop spin.
            if (announced)
                PauseOneMs();
        }
    }
    running_.store(false);
}

}  // namespace zuvo
