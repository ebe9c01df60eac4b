#include "cli/ConsoleHost.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <iostream>

#include "cli/Interrupt.h"
#include "config/ConfigurationCheck.h"
#include "os/SignalOwner.h"
#include "text/SafeText.h"

namespace zuvo::cli {

std::string ConsoleHost::OneLine(const std::string& text)
{
    std::string out;
    bool blank = true;  // drops leading blanks too
    for (char c : text) {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space) {
            if (!blank)
                out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

namespace {

constexpr const char* kLogFailure = "Cannot open LOG file for saving!";

// One line typed at the terminal; false without one, also when a signal
// says the run should end.
bool ReadReply(std::string& reply)
{
    reply.clear();
    const os::SignalOwner* owner = os::SignalOwner::Current();
    for (;;) {
        if (StopAsked())
            return false;
        // The signal pipe stays readable once written: watched until then only.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {owner && !SignalCame() ? owner->Fd() : -1, POLLIN, 0}};
        if (::poll(fds, 2, 200) <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0)
            return !reply.empty();
        if (c == '\n')
            return true;
        reply += c;
    }
}

}  // namespace

ConsoleHost::ConsoleHost(Default answers)
    : answers_(answers), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ConsoleHost::~ConsoleHost()
{
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void ConsoleHost::Post(std::function<void()> fn)
{
    QueueHost::Post(std::move(fn));
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0)
        (void)!::write(wakeFd_, &one, sizeof one);
}

void ConsoleHost::WaitForWork(int timeoutMs)
{
    if (Pending() > 0)
        return;
    const os::SignalOwner* owner = os::SignalOwner::Current();
    // The signal pipe stays readable once written: watched until then only.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {owner && !SignalCame() ? owner->Fd() : -1, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
        std::uint64_t count = 0;
        (void)!::read(wakeFd_, &count, sizeof count);
    }
}

bool ConsoleHost::MayReplace(const std::string& path)
{
    return !replacePath_.empty() && SamePath(path, replacePath_);
}

Pumped ConsoleHost::PumpOne()
{
    if (StopAsked())
        return Pumped::Stop;
    return QueueHost::PumpOne();
}

Answer ConsoleHost::ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                                Icon, const std::string& details)
{
    const std::string line = TerminalText(OneLine(text));
    std::lock_guard lock(outMutex_);
    if (!details.empty())
        std::cerr << details << (details.back() == '\n' ? "" : "\n");
    if (buttons == Buttons::Ok) {
        // A log that cannot be written fails the run with a message of the
        // run's own, once, not one per line.
        if (text == kLogFailure)
            return Answer::Ok;
        // The box's own caption says what it is; the commands' results say
        // whether the run failed.
        std::cerr << "zuvo-cli: " << (caption.empty() ? "" : TerminalText(caption) + " ") << line << std::endl;
        return Answer::Ok;
    }

    Answer answer = Answer::No;
    if (answers_ == Default::Yes) {
        answer = Answer::Yes;
    } else if (answers_ == Default::Ask && isatty(STDIN_FILENO)) {
        std::cerr << line << (buttons == Buttons::YesNoCancel ? " [y/n/c] " : " [y/n] ") << std::flush;
        std::string reply;
        // A signal cancels where it can: nothing then goes on unasked.
        if (!ReadReply(reply) && StopAsked())
            return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
        if (!reply.empty()) {
            const char c = static_cast<char>(reply[0] | 0x20);
            answer = c == 'y' ? Answer::Yes : (c == 'c' && buttons == Buttons::YesNoCancel) ? Answer::Cancel
                                                                                             : Answer::No;
        }
        return answer;
    }
    if (!quiet_)
        std::cerr << "zuvo-cli: " << line << " -> " << (answer == Answer::Yes ? "yes" : "no")
                  << (answer == Answer::Yes ? "" : " (give --yes to answer yes)") << std::endl;
    return answer;
}

void ConsoleHost::OpenWaitDialog(const std::string& text)
{
    if (quiet_)
        return;
    std::lock_guard lock(outMutex_);
    std::cerr << "zuvo-cli: " << TerminalText(OneLine(text)) << std::endl;
}

void ConsoleHost::ShowLogLine(const std::string& line)
{
    if (!echoLog_)
        return;
    if (echoSink_) {
        echoSink_(TerminalText(line));
        return;
    }
    std::lock_guard lock(outMutex_);
    std::cout << TerminalText(line) << std::endl;
}

}  // namespace zuvo::cli
