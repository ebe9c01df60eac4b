// The main window's dialogs answered from a script instead of shown.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <utility>
#include <vector>

#include "ScriptedHost.h"
#include "app/DialogSeams.h"
#include "app/ReportExport.h"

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
    std::optional<std::string> EditDescription(QWidget*, int, const std::string&) override { return NextDescription(); }

    // Report files are save choices; a CSV holds the relay table when reportRelayTable is set.
    std::optional<ReportFile> ChooseReportFile(QWidget*, const std::string& initialName) override
    {
        std::optional<std::string> path = NextSaveFile(initialName);
        if (!path)
            return std::nullopt;
        return ReportFile{*path, reportRelayTable};
    }
    // What each report proposed; cancelled once when cancelReport is set,
    // else the next answer given, else the proposal taken.
    std::optional<zuvo::app::ReportDetails> EditReportDetails(QWidget*, const QString&,
                                                              const zuvo::app::ReportDetails& proposed) override
    {
        reportProposals.push_back(proposed);
        if (std::exchange(cancelReport, false))
            return std::nullopt;
        zuvo::app::ReportDetails answer = proposed;
        if (!reportAnswers.empty()) {
            answer = reportAnswers.front();
            reportAnswers.erase(reportAnswers.begin());
        }
        return answer;
    }
    // A print goes into printFile as PDF, on the report's own paper; none without it.
    bool SetUpPrinter(QWidget*, QPrinter& printer) override
    {
        if (printFile.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
        zuvo::app::SetUpReportPage(printer);
        return true;
    }

    // The manual is "opened" by noting its path.
    bool OpenManual(QWidget*, const QString& path) override
    {
        manualsOpened << path;
        return true;
    }

    QStringList manualsOpened;
    bool reportRelayTable = false;
    std::vector<zuvo::app::ReportDetails> reportProposals;
    std::vector<zuvo::app::ReportDetails> reportAnswers;
    bool cancelReport = false;
    QString printFile;
};

}  // namespace guitest
