// The main window's calls into its secondary windows, in one place so that
// each can be swapped without touching the window's logic.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "app/ReportLayout.h"
#include "app/SitePortQuestion.h"
#include "core/Host.h"

class QMessageBox;
class QPrinter;
class QWidget;

namespace zuvo {
class Configurator;
}

namespace zuvo::app {

// Everything the window asks the user and waits for: boxes, file choices and
// the description. The program shows dialogs; tests answer from a script.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // parent: the window the dialog belongs to, nullptr while it is hidden.
    virtual Answer ShowMessage(QWidget* parent, const std::string& text, const std::string& caption,
                               Buttons buttons, Icon icon, const std::string& details = {}) = 0;
    virtual std::optional<std::string> ChooseOpenFile(QWidget* parent, const std::string& initialName) = 0;
    virtual std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& initialName) = 0;
    // The description of place (1 to 180); nullopt when closed without confirming.
    virtual std::optional<std::string> EditDescription(QWidget* parent, int place, const std::string& current) = 0;
    // The file to compare the tables with; a script answers it as an open choice.
    virtual std::optional<std::string> ChooseCompareFile(QWidget* parent, const std::string& initialName)
    {
        return ChooseOpenFile(parent, initialName);
    }
    // Where a report goes (PDF or CSV); a script answers it as a save choice.
    struct ReportFile {
        std::string path;
        bool relayTable = false;  // a CSV file holds the relay table after the zone list
    };
    virtual std::optional<ReportFile> ChooseReportFile(QWidget* parent, const std::string& initialName)
    {
        std::optional<std::string> path = ChooseSaveFile(parent, initialName);
        if (!path)
            return std::nullopt;
        return ReportFile{*path, false};
    }
    // The report's title block (title: the command's name); nullopt when
    // cancelled. A script takes what is proposed.
    virtual std::optional<ReportDetails> EditReportDetails(QWidget* /*parent*/, const QString& /*title*/,
                                                           const ReportDetails& proposed)
    {
        return proposed;
    }
    // The printer chosen and set up; false when cancelled. A script prints nowhere.
    virtual bool SetUpPrinter(QWidget* /*parent*/, QPrinter& /*printer*/) { return false; }
    // Work an earlier run kept: true for Restore, false for Discard. A script
    // answers it as a question, Yes for Restore; only No lets the work go.
    virtual bool AskToRestore(QWidget* parent, const std::string& text)
    {
        return ShowMessage(parent, text, "Confirmation", Buttons::YesNo, Icon::Question) != Answer::No;
    }
    // Shows the HTML file at path in the desktop's browser; false when it
    // could not be handed over. A script opens nothing.
    virtual bool OpenManual(QWidget* /*parent*/, const QString& /*path*/) { return false; }
    // Connecting through another port than the chosen site's (SitePortQuestion.h).
    // A script answers it as a question: Yes the port for the site, No
    // without the site, Cancel.
    virtual SitePortAnswer AskSitePort(QWidget* parent, const std::string& text, bool mayRecord)
    {
        switch (ShowMessage(parent, text, "Site", Buttons::YesNoCancel, Icon::Question)) {
        case Answer::Yes: return mayRecord ? SitePortAnswer::UseForSite : SitePortAnswer::WithoutSite;
        case Answer::No: return SitePortAnswer::WithoutSite;
        default: return SitePortAnswer::Cancel;
        }
    }
};

// Message boxes kept on top, the file dialogs and the description dialog.
class WidgetDialogs final : public UserDialogs {
public:
    Answer ShowMessage(QWidget* parent, const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon, const std::string& details = {}) override;
    std::optional<std::string> ChooseOpenFile(QWidget* parent, const std::string& initialName) override;
    std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& initialName) override;
    std::optional<std::string> EditDescription(QWidget* parent, int place, const std::string& current) override;
    std::optional<std::string> ChooseCompareFile(QWidget* parent, const std::string& initialName) override;
    std::optional<ReportFile> ChooseReportFile(QWidget* parent, const std::string& initialName) override;
    std::optional<ReportDetails> EditReportDetails(QWidget* parent, const QString& title,
                                                   const ReportDetails& proposed) override;
    bool SetUpPrinter(QWidget* parent, QPrinter& printer) override;
    bool AskToRestore(QWidget* parent, const std::string& text) override;
    bool OpenManual(QWidget* parent, const QString& path) override;
    SitePortAnswer AskSitePort(QWidget* parent, const std::string& text, bool mayRecord) override;
};

// A file chosen before the open command runs (named on the command line):
// the first open choice returns it, everything else goes to next.
class GivenOpenFile final : public UserDialogs {
public:
    GivenOpenFile(UserDialogs& next, std::string path) : next_(next), path_(std::move(path)) {}
    Answer ShowMessage(QWidget* parent, const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon, const std::string& details = {}) override;
    std::optional<std::string> ChooseOpenFile(QWidget* parent, const std::string& initialName) override;
    std::optional<std::string> ChooseSaveFile(QWidget* parent, const std::string& initialName) override;
    std::optional<std::string> EditDescription(QWidget* parent, int place, const std::string& current) override;
    std::optional<std::string> ChooseCompareFile(QWidget* parent, const std::string& initialName) override
    {
        return next_.ChooseCompareFile(parent, initialName);
    }
    std::optional<ReportFile> ChooseReportFile(QWidget* parent, const std::string& initialName) override
    {
        return next_.ChooseReportFile(parent, initialName);
    }
    std::optional<ReportDetails> EditReportDetails(QWidget* parent, const QString& title,
                                                   const ReportDetails& proposed) override
    {
        return next_.EditReportDetails(parent, title, proposed);
    }
    bool SetUpPrinter(QWidget* parent, QPrinter& printer) override { return next_.SetUpPrinter(parent, printer); }
    bool AskToRestore(QWidget* parent, const std::string& text) override { return next_.AskToRestore(parent, text); }
    bool OpenManual(QWidget* parent, const QString& path) override { return next_.OpenManual(parent, path); }
    SitePortAnswer AskSitePort(QWidget* parent, const std::string& text, bool mayRecord) override
    {
        return next_.AskSitePort(parent, text, mayRecord);
    }

private:
    UserDialogs& next_;
    std::optional<std::string> path_;
};

// The caption a box shows: one per kind of box ("Error!" for every failure,
// "Warning!", "Confirmation"); caption, or the program's name, for the rest.
std::string BoxCaption(const std::string& caption, Icon icon);

// The answer of a box closed without pressing a button.
Answer DismissedAnswer(Buttons buttons);

// The box's icon named for a screen reader by the kind of box.
void NameIcon(QMessageBox& box);

// The modeless wait window, owned by owner; shown on return.
QWidget* CreateWaitDialog(QWidget* owner, const std::string& text);
void DestroyWaitDialog(QWidget* dialog);

void ShowAboutDialog(QWidget* parent);

// The manual as HTML: installed beside the program's prefix in its doc
// folder, or made in the build tree beside bin/; empty when neither has it.
QString FindManual();

// The communication log window, modeless, owned by parent; shown on return.
QWidget* CreateLogWindow(QWidget* parent, Configurator& core);
// True while the log window is open and can take lines.
bool IsLogWindowReady(QWidget* window);
void AddLogWindowLine(QWidget* window, const std::string& line);

}  // namespace zuvo::app
