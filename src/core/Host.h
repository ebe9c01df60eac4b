// What the core asks of the window it runs in. The desktop program answers with
// widgets, tests with scripted answers, the command-line tool on the console.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace zuvo {

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Yes, No, Cancel };
// One turn of the window thread's loop: nothing was waiting, one event ran,
// or the host asks the running command to stop (a signal to end the program).
// The core's waits end at Stop and their command returns, saying so.
enum class Pumped { Idle, Ran, Stop };

// What changed, so the window redraws only that.
namespace refresh {
constexpr unsigned Title = 1u << 0;        // configuration name
constexpr unsigned Status = 1u << 1;       // status text
constexpr unsigned Controls = 1u << 2;     // connected state, button texts, enabled states
constexpr unsigned DeviceTable = 1u << 3;
constexpr unsigned RelayTable = 1u << 4;
constexpr unsigned Description = 1u << 5;  // description text under the device table
constexpr unsigned All = 0x3F;
}  // namespace refresh

class Host {
public:
    virtual ~Host() = default;

    // A message box kept on top of other windows. An empty caption means the
    // application's name. Runs a modal loop that keeps dispatching events.
    // details: more text the user may unfold (empty: none).
    virtual Answer ShowMessage(const std::string& text, const std::string& caption,
                               Buttons buttons, Icon icon, const std::string& details = {}) = 0;
    virtual void Beep(Icon kind) = 0;

    virtual void OpenWaitDialog(const std::string& text) = 0;
    virtual void CloseWaitDialog() = 0;
    virtual void SetBusyCursor(bool /*busy*/) {}

    virtual void Refresh(unsigned what) = 0;
    virtual void FocusDeviceTable() {}

    // Window thread only: dispatch at most one pending event.
    virtual Pumped PumpOne() = 0;
    // Any thread, never blocks: run fn later on the window thread, in order.
    virtual void Post(std::function<void()> fn) = 0;

    // Window thread: one communication-log line for the log window, if any.
    virtual void ShowLogLine(const std::string& /*line*/) {}
    // The tables hold another configuration (opened, read, restored, new or
    // emptied): edits made before it can no longer be undone.
    virtual void RestartHistory() {}

    // File choices (dialogs in the program, given paths in tests and the CLI).
    virtual std::optional<std::string> ChooseOpenFile(const std::string& initialName) = 0;
    virtual std::optional<std::string> ChooseSaveFile(const std::string& initialName) = 0;
    // The user agreed that path, which holds something other than a
    // configuration, be replaced by one (asked when it was chosen, or --yes).
    virtual bool MayReplace(const std::string& /*path*/) { return false; }
    // The description dialog; nullopt when closed without OK.
    virtual std::optional<std::string> EditDescription(const std::string& current) = 0;
};

// The busy cursor for the length of a scope.
class BusyCursor {
public:
    explicit BusyCursor(Host& host) : host_(host) { host_.SetBusyCursor(true); }
    ~BusyCursor() { host_.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Host& host_;
};

// A host whose window thread is whoever calls PumpOne: posted calls wait in a
// locked queue. Base for tests and the console.
class QueueHost : public Host {
public:
    Pumped PumpOne() override
    {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return Pumped::Idle;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
        return Pumped::Ran;
    }
    void Post(std::function<void()> fn) override
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    std::size_t Pending() const
    {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace zuvo
