// The main window's dialogs answered from a script instead of shown.
#pragma once

#include "ScriptedHost.h"
#include "app/DialogSeams.h"

namespace guitest {

class ScriptedDialogs : public zuvo::app::UserDialogs, public zuvo::test::ScriptedUser {
public:
    using ScriptedUser::ScriptedUser;

    zuvo::Answer ShowMessage(QWidget*, const std::string& text, const std::string& caption, zuvo::Buttons buttons,
                             zuvo::Icon icon, const std::string& details = {}) override
    {
        return Respond({text, caption, buttons, icon, details});
    }
    std::optional<std::string> ChooseOpenFile(QWidget*, const std::string& initialName) override
    {
        return NextOpenFile(initialName);
    }
    std::optional<std::string> ChooseSaveFile(QWidget*, const std::string& initialName) override
    {
        return NextSaveFile(initialName);
    }
    std::optional<std::string> EditDescription(QWidget*, const std::string&) override { return NextDescription(); }
};

}  // namespace guitest
