/*
 * Implements the Qt widget side of the window's questions and the helpers around them.
 * WidgetDialogs builds each dialog on the stack, runs it modally with exec and turns the result
 * into the plain values the window's logic uses: an Answer, an optional path or a bool.
 * GivenOpenFile wraps another UserDialogs, answers one open choice itself and passes every other
 * call on to that object. BoxCaption and NameIcon shape both message boxes built here. The free
 * functions at the end find the HTML manual, show the About box, and create, feed and close the
 * modeless wait and log windows.
 */
#include "app/DialogSeams.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <utility>

#include "app/CoreFeeds.h"
#include "app/ReportDlg.h"
#include "core/Configurator.h"
#include "ui/CAboutDlg.h"
#include "ui/CEditDescDlg.h"
#include "ui/CShowLogDlg.h"
#include "ui/CWaitDlg.h"

namespace zuvo::app {

using ui::CAboutDlg;
using ui::CEditDescDlg;
using ui::CShowLogDlg;
using ui::CWaitDlg;

namespace {

const QString kFileFilter = QStringLiteral("ZUVO config files (*.zuvo);;All files (*)");

}  // namespace

std::string BoxCaption(const std::string& caption, Icon icon)
{
    switch (icon) {
    // A failure, a warning and a question read alike wherever they come from.
    case Icon::Error: return "Error!";
    case Icon::Warning: return "Warning!";
    case Icon::Question: return "Confirmation";
    case Icon::Information:
    case Icon::None: break;
    }
    // Information and None keep the caller's caption; an empty one falls back to the application's
    // display name.
    return caption.empty() ? QGuiApplication::applicationDisplayName().toStdString() : caption;
}

// The icon says what kind of box it is; a screen reader says it in words.
void NameIcon(QMessageBox& box)
{
    // The label is looked up by the object name Qt gives the box's icon label; if it is not found,
    // the box keeps its default accessible names.
    auto* picture = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    if (!picture)
        return;
    switch (box.icon()) {
    case QMessageBox::Information: picture->setAccessibleName(QStringLiteral("Information")); break;
    case QMessageBox::Warning: picture->setAccessibleName(QStringLiteral("Warning")); break;
    case QMessageBox::Critical: picture->setAccessibleName(QStringLiteral("Error")); break;
    case QMessageBox::Question: picture->setAccessibleName(QStringLiteral("Question")); break;
    case QMessageBox::NoIcon: break;
    }
}

namespace {

}  // namespace

Answer DismissedAnswer(Buttons buttons)
{
    // A box with Yes, No and Cancel closed by Escape or its title bar counts as Cancel, Yes/No as
    // No, and a plain OK box as OK.
    return buttons == Buttons::YesNoCancel ? Answer::Cancel : buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

Answer WidgetDialogs::ShowMessage(QWidget* parent, const std::string& text, const std::string& caption,
                                  Buttons buttons, Icon icon, const std::string& details)
{
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::None: boxIcon = QMessageBox::NoIcon; break;
    case Icon::Information: boxIcon = QMessageBox::Information; break;
    case Icon::Warning: boxIcon = QMessageBox::Warning; break;
    case Icon::Error: boxIcon = QMessageBox::Critical; break;
    case Icon::Question: boxIcon = QMessageBox::Question; break;
    }
    // Any Buttons value other than YesNo and YesNoCancel gives a single OK button.
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    if (buttons == Buttons::YesNo)
        standard = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == Buttons::YesNoCancel)
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(boxIcon, QString::fromStdString(BoxCaption(caption, icon)), QString::fromStdString(text), standard,
                    parent);
    // A fixed object name lets the box be found by name among its parent's children.
    box.setObjectName(QStringLiteral("messageBox"));
    // Every button with its access key (Yes and No have theirs).
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("&OK"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("&Cancel"));
    // Keeps the box above the window so a modal question cannot end up hidden behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    NameIcon(box);
    if (!details.empty())
        box.setDetailedText(QString::fromStdString(details));
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    // Reached by Ok and by a close that returns no Yes, No or Cancel code, so an OK-only box
    // always answers Ok.
    default: return DismissedAnswer(buttons);
    }
}

namespace {

std::optional<std::string> ChooseConfigFile(QWidget* parent, const QString& title, const std::string& initialName)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(kFileFilter);
    dialog.setDefaultSuffix(QStringLiteral("zuvo"));
    const QFileInfo initial(QString::fromStdString(initialName));
    // Only a file that exists is preselected; otherwise the dialog opens where Qt chooses.
    if (initial.exists())
        dialog.selectFile(initial.absoluteFilePath());
    // Cancel, or accepting with nothing selected, gives nullopt, which callers treat as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace

std::optional<std::string> WidgetDialogs::ChooseOpenFile(QWidget* parent, const std::string& initialName)
{
    return ChooseConfigFile(parent, QStringLiteral("Open config"), initialName);
}

std::optional<std::string> WidgetDialogs::ChooseCompareFile(QWidget* parent, const std::string& initialName)
{
    return ChooseConfigFile(parent, QStringLiteral("Compare with File"), initialName);
}

std::optional<std::string> WidgetDialogs::ChooseSaveFile(QWidget* parent, const std::string& initialName)
{
    QFileDialog dialog(parent, QStringLiteral("Save config as"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kFileFilter);
    dialog.setDefaultSuffix(QStringLiteral("zuvo"));
    // Clearing this option makes the dialog ask before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    const QString name = QString::fromStdString(initialName);
    // A name equal to kNewConfigName or kReadConfigName is not proposed as a path; config.zuvo in
    // the home folder is offered instead.
    if (!name.isEmpty() && name != QLatin1String(kNewConfigName) && name != QLatin1String(kReadConfigName))
        dialog.selectFile(name);
    else
        dialog.selectFile(QDir::home().filePath(QStringLiteral("config.zuvo")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> WidgetDialogs::EditDescription(QWidget* parent, int place, const std::string& current)
{
    return CEditDescDlg::Edit(parent, place, current);
}

Answer GivenOpenFile::ShowMessage(QWidget* parent, const std::string& text, const std::string& caption,
                                  Buttons buttons, Icon icon, const std::string& details)
{
    return next_.ShowMessage(parent, text, caption, buttons, icon, details);
}

std::optional<UserDialogs::ReportFile> WidgetDialogs::ChooseReportFile(QWidget* parent,
                                                                       const std::string& initialName)
{
    QFileDialog dialog(parent, QStringLiteral("Export Report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The type chosen decides the form: PDF, the zone list as CSV, or that and the relay table.
    const QString withRelays = QStringLiteral("Zone list and relay table as CSV (*.csv)");
    dialog.setNameFilters({QStringLiteral("PDF report (*.pdf)"), QStringLiteral("Zone list as CSV (*.csv)"), withRelays});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // Keeps the default suffix in step with the chosen type: "report" typed under a CSV filter is
    // saved as "report.csv", under the PDF filter as "report.pdf".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QLatin1String("*.csv")) ? QStringLiteral("csv")
                                                                        : QStringLiteral("pdf"));
    });
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // initialName is taken relative to the home folder; QDir::filePath returns an absolute name
    // unchanged.
    dialog.selectFile(QDir::home().filePath(QString::fromStdString(initialName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The relay table is asked for only when the selected filter is exactly the third entry; the
    // plain CSV choice gives false.
    return ReportFile{dialog.selectedFiles().constFirst().toStdString(), dialog.selectedNameFilter() == withRelays};
}

std::optional<ReportDetails> WidgetDialogs::EditReportDetails(QWidget* parent, const QString& title,
                                                              const ReportDetails& proposed)
{
    return ReportDlg::Edit(parent, title, proposed);
}

bool WidgetDialogs::SetUpPrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Report"));
    // On acceptance the dialog has already written the choices into printer.
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogs::OpenManual(QWidget*, const QString& path)
{
    // Returns false when the desktop has no handler for the file URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString FindManual()
{
    const QString bin = QCoreApplication::applicationDirPath();
    // Installed: <prefix>/bin and <prefix>/share/doc/zuvo-config; built:
    // <build>/bin and <build>/packaging.
    for (const QString& candidate : {bin + QStringLiteral("/../share/doc/zuvo-config/zuvo-config.html"),
                                     bin + QStringLiteral("/../packaging/zuvo-config.html")}) {
        const QFileInfo file(candidate);
        // canonicalFilePath resolves the ".." segments, so callers get a clean absolute path.
        if (file.isFile() && file.isReadable())
            return file.canonicalFilePath();
    }
    // An empty QString tells the caller that no manual was found.
    return {};
}

bool WidgetDialogs::AskToRestore(QWidget* parent, const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"), QString::fromStdString(text),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("restoreBox"));
    NameIcon(box);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QPushButton* restore = box.addButton(QStringLiteral("&Restore"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    // Closing the box loses nothing: only Discard lets the work go.
    box.setDefaultButton(restore);
    box.setEscapeButton(restore);
    box.exec();
    // Escape and the default both lead to Restore, so only a click on Discard returns false.
    return box.clickedButton() == restore;
}

std::optional<std::string> GivenOpenFile::ChooseOpenFile(QWidget* parent, const std::string& initialName)
{
    // std::exchange hands the given path out once and clears it, so a later open choice shows the
    // real dialog.
    if (path_)
        return std::exchange(path_, std::nullopt);
    return next_.ChooseOpenFile(parent, initialName);
}

std::optional<std::string> GivenOpenFile::ChooseSaveFile(QWidget* parent, const std::string& initialName)
{
    return next_.ChooseSaveFile(parent, initialName);
}

std::optional<std::string> GivenOpenFile::EditDescription(QWidget* parent, int place, const std::string& current)
{
    return next_.EditDescription(parent, place, current);
}

QWidget* CreateWaitDialog(QWidget* owner, const std::string& text)
{
    return CWaitDlg::Open(owner, text);
}

void DestroyWaitDialog(QWidget* dialog)
{
    // The wait dialog CWaitDlg currently tracks is closed through CWaitDlg so its record is
    // cleared; any other widget is deleted directly, and null does nothing.
    if (dialog && dialog == CWaitDlg::Current())
        CWaitDlg::Close();
    else
        delete dialog;
}

void ShowAboutDialog(QWidget* parent)
{
    CAboutDlg dialog(parent);
    // Modal: returns only once the About box is closed.
    dialog.exec();
}

QWidget* CreateLogWindow(QWidget* parent, Configurator& core)
{
    return CShowLogDlg::ShowLog(parent, zuvo::app::LogSourceOf(core.Log()));
}

bool IsLogWindowReady(QWidget* window)
{
    // qobject_cast yields null for null or any widget that is not the log window, and the answer
    // is then false.
    auto* log = qobject_cast<CShowLogDlg*>(window);
    return log && log->IsReady();
}

void AddLogWindowLine(QWidget* window, const std::string& line)
{
    // Lines sent to anything but a log window are dropped.
    if (auto* log = qobject_cast<CShowLogDlg*>(window))
        log->AddLine(line);
}

}  // namespace zuvo::app
