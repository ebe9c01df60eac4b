// The user and the window in tests. ScriptedUser answers boxes, file choices
// and the description dialog from scripts and records what it was shown; the
// core's test host and the desktop window's test dialogs both ask it.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Host.h"

namespace zuvo::test {

struct Box {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    std::string details;
};

class ScriptedUser {
public:
    // A question the script has no answer left for gets whenUnanswered: each
    // test names what a user who walks away would have answered.
    explicit ScriptedUser(Answer whenUnanswered) : unanswered(whenUnanswered) {}

    // Records the box; a box with only OK takes no scripted answer.
    Answer Respond(Box box)
    {
        events.push_back("box:" + box.text);
        boxes.push_back(std::move(box));
        if (onBox)
            onBox(boxes.back());
        if (boxes.back().buttons == Buttons::Ok)
            return Answer::Ok;
        if (answers.empty())
            return unanswered;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // nullopt, as a cancelled dialog, once the script has no choice left.
    std::optional<std::string> NextOpenFile(const std::string& initialName)
    {
        openOffers.push_back(initialName);
        return Next(openChoices);
    }
    std::optional<std::string> NextSaveFile(const std::string& initialName)
    {
        saveOffers.push_back(initialName);
        return Next(saveChoices);
    }
    std::optional<std::string> NextDescription() { return Next(descriptions); }

    std::size_t CountBoxes(const std::string& text) const
    {
        std::size_t n = 0;
        for (const auto& box : boxes)
            n += box.text == text;
        return n;
    }

    std::vector<Box> boxes;
    // Boxes and beeps in the order they came, as "box:TEXT" and "beep:KIND".
    std::vector<std::string> events;
    std::deque<Answer> answers;  // for questions, in turn
    Answer unanswered;
    // Runs inside each box, as the modal loop of a real one would.
    std::function<void(const Box&)> onBox;
    std::deque<std::optional<std::string>> openChoices;
    std::deque<std::optional<std::string>> saveChoices;
    std::deque<std::optional<std::string>> descriptions;
    // The names the file dialogs were opened with.
    std::vector<std::string> openOffers;
    std::vector<std::string> saveOffers;

private:
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue)
    {
        if (queue.empty())
            return std::nullopt;
        auto value = queue.front();
        queue.pop_front();
        return value;
    }
};

// A host whose window thread is the test's own: posted calls run when the
// test pumps.
class ScriptedHost : public QueueHost, public ScriptedUser {
public:
    explicit ScriptedHost(Answer whenUnanswered) : ScriptedUser(whenUnanswered) {}

    Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon, const std::string& details = {}) override
    {
        return Respond({text, caption, buttons, icon, details});
    }
    void Beep(Icon kind) override
    {
        beeps.push_back(kind);
        events.push_back(kind == Icon::Error ? "beep:error" : kind == Icon::Warning ? "beep:warning" : "beep");
    }
    void OpenWaitDialog(const std::string& text) override
    {
        waitTexts.push_back(text);
        waitOpen = true;
    }
    void CloseWaitDialog() override { waitOpen = false; }
    void Refresh(unsigned what) override
    {
        refreshed |= what;
        if (onRefresh)
            onRefresh(what);
    }
    void ShowLogLine(const std::string& line) override { shownLines.push_back(line); }
    // The pump says Stop, as the console's does after a signal, whenever
    // stopWhen (if set) holds; it runs nothing, as a window thread held up
    // elsewhere, whenever holdWhen (if set) holds.
    Pumped PumpOne() override
    {
        if (stopWhen && stopWhen())
            return Pumped::Stop;
        if (holdWhen && holdWhen())
            return Pumped::Idle;
        return QueueHost::PumpOne();
    }
    std::optional<std::string> ChooseOpenFile(const std::string& initialName) override
    {
        return NextOpenFile(initialName);
    }
    std::optional<std::string> ChooseSaveFile(const std::string& initialName) override
    {
        return NextSaveFile(initialName);
    }
    std::optional<std::string> EditDescription(const std::string&) override { return NextDescription(); }

    // Runs posted calls until none came for quietMs (at most limitMs in all).
    void Drain(int quietMs = 50, int limitMs = 30000)
    {
        using Clock = std::chrono::steady_clock;
        const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
        auto quietSince = Clock::now();
        while (Clock::now() < limit && Clock::now() - quietSince <= std::chrono::milliseconds(quietMs)) {
            if (PumpOne() == Pumped::Ran)
                quietSince = Clock::now();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Pumps until done() holds; false after timeoutMs.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            if (PumpOne() != Pumped::Ran)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::function<bool()> stopWhen;
    std::function<bool()> holdWhen;
    std::vector<Icon> beeps;
    std::vector<std::string> waitTexts;
    bool waitOpen = false;
    unsigned refreshed = 0;
    // Runs inside each refresh, as the window redraws.
    std::function<void(unsigned what)> onRefresh;
    std::vector<std::string> shownLines;
};

}  // namespace zuvo::test
