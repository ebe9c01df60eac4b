// A host for the core in tests: records boxes, beeps and refreshes in order,
// answers questions and file choices from scripts.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "core/Configurator.h"
#include "core/Host.h"
#include "config/Tables.h"

namespace zuvo::test {

// One message box as the core asked for it, kept in boxes in the order shown.
struct Box {
    std::string text;
    std::string caption;
    Buttons buttons;
    Icon icon;
};

class ScriptHost : public QueueHost {
public:
    Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon) override
    {
        boxes.push_back({text, caption, buttons, icon});
        // events interleaves boxes and beeps in call order, so a test can check which came first;
        // refreshes are not recorded there.
        events.push_back("box:" + text);
        // A box with only an Ok button answers Ok without using a scripted answer; other boxes
        // take the next answer, or Cancel once the script runs out.
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (answers.empty())
            return Answer::Cancel;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void Beep(Icon kind) override
    {
        beeps.push_back(kind);
        events.push_back(kind == Icon::Error ? "beep:error" : kind == Icon::Warning ? "beep:warning" : "beep");
    }
    void OpenWaitDialog(const std::string&) override {}
    void CloseWaitDialog() override {}
    // Refresh flags are OR-ed together, so refreshed tells which kinds happened since a test last
    // cleared it, not how often or in what order.
    void Refresh(unsigned what) override { refreshed |= what; }
    std::optional<std::string> ChooseOpenFile(const std::string& initialName) override
    {
        // The offered name is recorded first, then the next scripted choice is returned; an empty
        // script gives nullopt, the same as a scripted nullopt.
        openOffers.push_back(initialName);
        return Next(openChoices);
    }
    std::optional<std::string> ChooseSaveFile(const std::string& initialName) override
    {
        saveOffers.push_back(initialName);
        return Next(saveChoices);
    }
    std::optional<std::string> EditDescription(const std::string&) override { return std::nullopt; }

    // Runs posted calls until none came for quietMs (at most limitMs in all).
    void Drain(int quietMs = 100, int limitMs = 10000)
    {
        using Clock = std::chrono::steady_clock;
        const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
        auto quietSince = Clock::now();
        // Each time PumpOne returns true the quiet period restarts; with the defaults, calls that
        // keep arriving every few milliseconds still end the drain after 10 s.
        while (Clock::now() < limit && Clock::now() - quietSince < std::chrono::milliseconds(quietMs)) {
            if (PumpOne())
                quietSince = Clock::now();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<Box> boxes;
    std::vector<Icon> beeps;
    std::vector<std::string> events;
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> openChoices;
    std::deque<std::optional<std::string>> saveChoices;
    std::vector<std::string> openOffers;
    std::vector<std::string> saveOffers;
    unsigned refreshed = 0;

private:
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& q)
    {
        if (q.empty())
            return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
};

// A core object with both tables built and a scratch folder, not connected.
struct CoreFixture {
    CoreFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-config-XXXXXX").string();
        // dir stays empty if mkdtemp fails, and File then gives "/name".
        if (mkdtemp(pattern.data()))
            dir = pattern;
        BuildDeviceTable(core.DeviceTable());
        BuildRelayTable(core.RelayTable());
    }
    ~CoreFixture()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    CoreFixture(const CoreFixture&) = delete;
    CoreFixture& operator=(const CoreFixture&) = delete;

    std::string File(const std::string& name) const { return dir + "/" + name; }
    CellTable& Devices() { return core.DeviceTable(); }
    CellTable& Relays() { return core.RelayTable(); }
    // Columns 1..9 of a place joined by ",".
    std::string Place(int row)
    {
        // Column 0 is left out; columns 1 up to devcol::Count - 1 are joined.
        std::string s = Devices().GetCellText(row, 1);
        for (int c = 2; c < devcol::Count; ++c)
            s += "," + Devices().GetCellText(row, c);
        return s;
    }
    void SetPlace(int row, const std::string& fields)
    {
        std::size_t start = 0;
        // Splits on commas into columns 1 onwards: for "a,,c", column 1 gets "a", 2 gets "", 3
        // gets "c", and any later column gets "" because start has reached the end; fields past
        // the last column are dropped.
        for (int c = 1; c < devcol::Count; ++c) {
            const std::size_t comma = fields.find(',', start);
            Devices().SetCellText(row, c, fields.substr(start, comma == std::string::npos ? comma : comma - start));
            start = comma == std::string::npos ? fields.size() : comma + 1;
        }
    }

    // host is declared before core, so it is built first and destroyed after core, which holds a
    // reference to it.
    ScriptHost host;
    Configurator core{host};
    std::string dir;
};

inline std::string ReadBytes(const std::string& path)
{
    // A missing or unreadable file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Truncates any existing file, so it ends up holding exactly bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace zuvo::test
