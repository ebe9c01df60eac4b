#include <filesystem>
#include <system_error>

#include "core/Configurator.h"
#include "text/TextCodec.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {

constexpr const char* kModuleMissing = "Cannot find communication module libLinkPort.so!";
constexpr const char* kModuleUnloadable = "Cannot open communication module libLinkPort.so!";

// One call of the module's SendBuffer. On a refusal, error receives the
// module's text and the result says whether there is a text to show.
bool SendThroughModule(const LinkModuleOps& ops, LinkHandleValue handle, const std::uint8_t* bytes,
                       std::size_t count, std::string& error, bool& hasError)
{
    hasError = false;
    if (!ops.SendBuffer)
        return true;
    if (ops.SendBuffer(handle, bytes, static_cast<unsigned short>(count)) != 0)
        return true;
    if (ops.GetErrorString) {
        char text[1024] = {};
        ops.GetErrorString(text, 1020);
        text[sizeof text - 1] = '\0';
        error = AnsiToUtf8(text);
        hasError = true;
    }
    return false;
}

}  // namespace

bool Configurator::Connect()
{
    BusyCursor busy(host_);
    Disconnect();
    SleepMs(100);

    const std::string path = options_.modulePath.empty()
                                 ? LinkModule::ExecutableDir() + LinkModule::kFileName
                                 : options_.modulePath;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        host_.ShowMessage(kModuleMissing, "", Buttons::Ok, Icon::None);
        return false;
    }
    if (!module_.Load(path)) {
        host_.ShowMessage(kModuleUnloadable, "", Buttons::Ok, Icon::None);
        return false;
    }

    const LinkModuleOps& ops = module_.Ops();
    const std::string client = Utf8ToAnsi(kClientName);
    if (ops.ConfigParams) {
        const std::string settings = Utf8ToAnsi(port_ + ",115200,8,N,1");
        ops.ConfigParams(client.c_str(), settings.c_str());
    }
    if (!ops.WaitForConnect)
        return false;

    connection_.store(ops.WaitForConnect(client.c_str()));
    if (connection_.load() == 0) {
        if (ops.GetErrorString) {
            char text[256] = {};
            ops.GetErrorString(text, 255);
            text[sizeof text - 1] = '\0';
            host_.ShowMessage(AnsiToUtf8(text), "Error!", Buttons::Ok, Icon::Error);
        }
        return false;
    }

    try {
        receiveThread_ = std::thread(&Configurator::ReceiveThread, this);
    } catch (const std::system_error&) {
        return false;
    }
    AddLogLine("Communication connected...");
    return true;
}

void Configurator::Disconnect()
{
    BusyCursor busy(host_);
    const bool wasLoaded = module_.Loaded();

    if (receiveThread_.joinable()) {
        auto signal = [this] {
            {
                std::lock_guard lock(stopMutex_);
                stopSignalled_ = true;
            }
            stopCv_.notify_all();
        };
        // Signalled even when the flag is still clear: a thread that has not
        // reached its loop yet then leaves it at once.
        signal();
        while (running_.load()) {
            SleepMs(300);
            if (running_.load())
                signal();
        }
        receiveThread_.join();
        std::lock_guard lock(stopMutex_);
        stopSignalled_ = false;
    }

    SleepMs(100);
    if (module_.Loaded()) {
        const LinkModuleOps& ops = module_.Ops();
        if (ops.Disconnection && connection_.load() != 0) {
            LinkHandleValue handle = connection_.load();
            ops.Disconnection(&handle);
            SleepMs(100);
        }
        // Zeroed also when the module cannot close it: a handle of an unloaded
        // module must not keep the window in its connected path.
        connection_.store(0);
        module_.Unload();
    }
    if (wasLoaded)
        AddLogLine("Communication disconnected...");
}

bool Configurator::SendBytes(const std::uint8_t* bytes, std::size_t count)
{
    std::string error;
    bool hasError = false;
    bool sent = false;
    {
        std::lock_guard lock(sendMutex_);
        const LinkHandleValue handle = connection_.load();
        if (handle == 0)
            return false;
        sent = SendThroughModule(module_.Ops(), handle, bytes, count, error, hasError);
    }
    // The box runs a modal loop: never while holding the send lock.
    if (!sent && hasError)
        ShowMessageOnWindowThread(error, "Error!", Icon::Error);
    return sent;
}

bool Configurator::SendFrame(const RFMSG& msg)
{
    if (connection_.load() == 0 || msg.dataLen > kMaxFrameData)
        return false;
    std::uint8_t frame[kMaxFrameData + kFrameOverhead];
    const std::size_t count = EncodeFrame(msg, frame);

    std::string error;
    bool hasError = false;
    bool sent = false;
    std::string line;
    bool written = false;
    {
        // Frames go out whole and their log lines stand in the order they went out.
        std::lock_guard lock(sendMutex_);
        const LinkHandleValue handle = connection_.load();
        if (handle == 0)
            return false;
        sent = SendThroughModule(module_.Ops(), handle, frame, count, error, hasError);
        if (sent) {
            line = CommLog::MakeLine(FormatLogText(msg, false), std::time(nullptr));
            written = log_.Append(line);
        }
    }
    if (sent)
        PublishLogLine(line, written);
    else if (hasError)
        ShowMessageOnWindowThread(error, "Error!", Icon::Error);
    return sent;
}

void Configurator::ShowMessageOnWindowThread(const std::string& text, const std::string& caption,
                                             Icon icon)
{
    if (OnWindowThread()) {
        host_.ShowMessage(text, caption, Buttons::Ok, icon);
        return;
    }
    // The receive thread never waits for the window thread: the box is shown
    // there later while this thread goes on.
    Host* host = &host_;
    host->Post([host, text, caption, icon] { host->ShowMessage(text, caption, Buttons::Ok, icon); });
}

}  // namespace zuvo
