// The core's host on a terminal: boxes go to standard error, questions are
// answered from the command line (never from a prompt unless stdin is a tty).
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/Host.h"

namespace zuvo::cli {

class ConsoleHost : public QueueHost {
public:
    enum class Default { Ask, Yes, No };

    explicit ConsoleHost(Default answers);
    ~ConsoleHost() override;
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon, const std::string& details = {}) override;
    // Stop when a signal says the run should end, else runs one event.
    Pumped PumpOne() override;
    // Any thread: queues fn and wakes WaitForWork.
    void Post(std::function<void()> fn) override;
    // Sleeps until a call is posted or a signal comes, at most timeoutMs.
    void WaitForWork(int timeoutMs);
    void Beep(Icon) override {}
    void OpenWaitDialog(const std::string& text) override;
    void CloseWaitDialog() override {}
    void Refresh(unsigned) override {}
    void ShowLogLine(const std::string& line) override;

    std::optional<std::string> ChooseOpenFile(const std::string&) override { return openPath_; }
    std::optional<std::string> ChooseSaveFile(const std::string&) override { return savePath_; }
    std::optional<std::string> EditDescription(const std::string&) override { return std::nullopt; }

    void SetOpenPath(std::optional<std::string> path) { openPath_ = std::move(path); }
    void SetSavePath(std::optional<std::string> path) { savePath_ = std::move(path); }
    // --yes for --out: the file there may be replaced whatever it holds.
    void SetReplacePath(std::string path) { replacePath_ = std::move(path); }
    bool MayReplace(const std::string& path) override;
    void SetEchoLog(bool echo) { echoLog_ = echo; }
    // Where echoed log lines go instead of standard output.
    void SetEchoSink(std::function<void(const std::string&)> sink) { echoSink_ = std::move(sink); }
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    // One line: line breaks and tabs of a box text become single blanks.
    static std::string OneLine(const std::string& text);

private:
    Default answers_;
    int wakeFd_ = -1;  // an eventfd counting the calls posted
    std::optional<std::string> openPath_;
    std::optional<std::string> savePath_;
    std::string replacePath_;
    bool echoLog_ = false;
    std::function<void(const std::string&)> echoSink_;
    bool quiet_ = false;
    std::mutex outMutex_;
};

}  // namespace zuvo::cli
