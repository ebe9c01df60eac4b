// Helpers shared by the GUI tests: bounded waits and a window under test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

#include "MainWindowTestPeer.h"
#include "OffscreenScreen.h"
#include "ScriptedDialogs.h"
#include "app/CConfiguratorDlg.h"
#include "config/Tables.h"
#include "ui/CMyEditGrid.h"
#include "CoreFields.h"
#include "ShortSchedule.h"
#include "ui/TableColumns.h"
#include "ui/TableModels.h"

namespace guitest {

using zuvo::test::OffscreenScreen;

// Runs events until done() holds or the time is up; never hangs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

inline std::string Cell(CMyEditGrid* grid, int row, int column)
{
    return grid->Model()->TextAt(row, column).toStdString();
}

inline void ClickCell(CMyEditGrid* grid, int row, int column, QPoint offset = {})
{
    grid->scrollTo(grid->model()->index(row, column));
    const QRect rect = grid->CellRect(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center() + offset);
    Settle();
}

// The text of each page of a PDF file (pdftotext, of poppler-utils), or
// nothing when the tool is missing or fails.
inline std::optional<QStringList> PdfPages(const QString& pdf, const QStringList& options = {})
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(pdftotext, options + QStringList{pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    // Every page ends in a form feed: the piece after the last is no page.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class WindowTest : public ::testing::Test {
protected:
    void Open(bool simulate)
    {
        StartOptions options;
        options.simulate = simulate;
        Open(std::move(options));
    }

    // The window with the test's dialogs and its log in the scratch folder.
    void Open(StartOptions options)
    {
        options.dialogs = &dialogs_;
        options.core.logPath = (logDir_.path() + QStringLiteral("/test.log")).toStdString();
        // The line's pauses short: no test here measures them.
        options.core.schedule = zuvo::test::ShortSchedule();
        window_ = std::make_unique<CConfiguratorDlg>(options);
        window_->show();
        window_->activateWindow();
        Settle();
    }

    // Connected to a receiver the test runs itself, on port.
    void OpenConnectedTo(const std::string& port)
    {
        StartOptions options;
        options.ports = {QString::fromStdString(port)};
        Open(std::move(options));
        Connect();
    }

    void Connect()
    {
        ConnectButton()->click();
        ASSERT_TRUE(WaitUntil([this] {
            auto& core = window_->Core();
            return core.IsConnected() && !core.IsWaitDialogOpen() &&
                   core.ConfigurationName() == zuvo::kReadConfigName;
        })) << window_->Core().StatusText();
        Settle();
    }

    void OpenConnected()
    {
        Open(true);
        ASSERT_FALSE(window_->SimulatorPort().isEmpty());
        Connect();
    }

    void TearDown() override
    {
        if (window_)
            window_->Core().SetChanged(false);
        window_.reset();
    }

    using Peer = MainWindowTestPeer;
    CMyEditGrid* Devices() const { return Peer::DeviceGrid(*window_); }
    CMyEditGrid* Relays() const { return Peer::RelayGrid(*window_); }
    zuvo::app::PortSelector* Ports() const { return Peer::Ports(*window_); }
    PortComboBox* PortBox() const { return Peer::PortBox(*window_); }
    // A port typed into the box and the box left, as the user chooses one.
    void ChoosePort(const QString& port) const { Ports()->Choose(port); }
    QPushButton* ConnectButton() const { return Peer::ConnectButton(*window_); }
    QLabel* StatusLabel() const { return Peer::Status(*window_); }
    QLabel* DescriptionLabel() const { return Peer::Description(*window_); }
    QWidget* LogWindow() const { return Peer::LogWindow(*window_); }
    QWidget* WaitDialog() const { return Peer::WaitDialog(*window_); }
    zuvo::app::EditHistory* History() const { return Peer::History(*window_); }
    QAction* UndoAction() const { return Peer::UndoAction(*window_); }
    QAction* RedoAction() const { return Peer::RedoAction(*window_); }
    QAction* ManualAction() const { return Peer::ManualAction(*window_); }
    // A place's field, written without the rules (setting up a case).
    void SetPlaceField(int place, zuvo::PlaceField field, const std::string& text) const
    {
        zuvo::test::SetField(window_->Core(), place, field, text);
    }

    QTemporaryDir logDir_;
    // Boxes and file choices of every window the test opens; a question the
    // test did not script is cancelled.
    ScriptedDialogs dialogs_{zuvo::Answer::Cancel};
    std::unique_ptr<CConfiguratorDlg> window_;
};

}  // namespace guitest
