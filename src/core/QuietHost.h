// A host with nobody to ask, for read-outs that run on their own (a fleet's,
// a benchmark's): every box is counted and its text kept, questions are
// answered No, and posted calls run when the owner drains them.
#pragma once

#include <optional>
#include <string>

#include "core/Host.h"

namespace zuvo {

class QuietHost : public QueueHost {
public:
    Answer ShowMessage(const std::string& text, const std::string&, Buttons buttons, Icon icon,
                       const std::string& = {}) override
    {
        ++boxes;
        lastBox = text;
        if ((icon == Icon::Error || icon == Icon::Warning) && firstProblem.empty())
            firstProblem = text;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    void Beep(Icon) override {}
    void OpenWaitDialog(const std::string&) override {}
    void CloseWaitDialog() override {}
    void Refresh(unsigned) override {}
    std::optional<std::string> ChooseOpenFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ChooseSaveFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> EditDescription(const std::string&) override { return std::nullopt; }
    // Runs what was posted until nothing is left.
    void Drain()
    {
        while (PumpOne() == Pumped::Ran) {
        }
    }

    int boxes = 0;
    std::string lastBox;
    std::string firstProblem;  // the first error or warning: why a read-out failed
};

}  // namespace zuvo
