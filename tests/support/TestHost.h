// A host for the core whose window thread is the test's own thread: boxes are
// recorded and answered from a script, posted calls run when the test pumps.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Host.h"

namespace zuvo::testing {

// One recorded message box, holding what ShowMessage was called with.
struct Box {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

class TestHost : public QueueHost {
public:
    Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon) override
    {
        // The box is recorded before onBox runs, so the hook sees it as boxes.back() and can queue
        // answers that this same box then takes.
        boxes.push_back({text, caption, buttons, icon});
        if (onBox)
            onBox(boxes.back());
        // A box with only OK returns Ok without taking a scripted answer, so answers are spent
        // only on real questions.
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        // With the script used up, every later question is answered No.
        if (answers.empty())
            return Answer::No;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Beep(Icon kind) override { beeps.push_back(kind); }
    void OpenWaitDialog(const std::string& text) override
    {
        waitTexts.push_back(text);
        waitOpen = true;
    }
    void CloseWaitDialog() override { waitOpen = false; }
    void Refresh(unsigned what) override { refreshed |= what; }
    void ShowLogLine(const std::string& line) override { shownLines.push_back(line); }
    // File choices and the description dialog always come back empty, as if the user cancelled
    // them.
    std::optional<std::string> ChooseOpenFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ChooseSaveFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> EditDescription(const std::string&) override { return std::nullopt; }

    // Runs posted calls until none is left and none came for quietMs.
    void Drain(int quietMs = 50)
    {
        auto last = std::chrono::steady_clock::now();
        const auto limit = last + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            // Each call that runs restarts the quiet timer. With quietMs 50, a call posted 40 ms
            // after the last one is still run. Drain returns only after more than 50 ms with
            // nothing to run, or silently after 30 seconds if calls keep coming.
            if (PumpOne()) {
                last = std::chrono::steady_clock::now();
                continue;
            }
            if (std::chrono::steady_clock::now() - last > std::chrono::milliseconds(quietMs))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Pumps until pred holds; false after timeoutMs.
    bool PumpUntil(const std::function<bool()>& pred, int timeoutMs)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // pred is checked before any pump, so a condition that already holds returns true without
        // running anything.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            if (!PumpOne())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Counts only boxes whose text matches exactly; caption and buttons are ignored.
    std::size_t CountBoxes(const std::string& text) const
    {
        std::size_t n = 0;
        for (const auto& box : boxes)
            n += box.text == text;
        return n;
    }

    std::vector<Box> boxes;
    std::deque<Answer> answers;  // for questions; No when empty
    std::function<void(const Box&)> onBox;
    std::vector<Icon> beeps;
    std::vector<std::string> waitTexts;
    bool waitOpen = false;
    // The OR of every Refresh mask since construction; nothing here clears it.
    unsigned refreshed = 0;
    std::vector<std::string> shownLines;
};

}  // namespace zuvo::testing
