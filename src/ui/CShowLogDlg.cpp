/*
 * Shows the lines of a LogSource in a non-modal tool window, with one window at a time kept in the
 * static instance_. The constructor opens the settings, builds the menu and list, places the
 * window from the stored geometry and loads the newest lines; after that ShowLine appends lines
 * only while IsReady. Each line is painted by a delegate in the colours ColorsFor picks from its
 * direction marker. Save Log As copies the log file through LogSource::CopyTo, and Clear Log
 * empties both the source and the list. Moves and resizes store the outer geometry in the
 * settings, except during set-up.
 */
#include "CShowLogDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStyledItemDelegate>

#include <algorithm>

#include "DlgUnits.h"
#include "ScreenFit.h"

namespace zuvo::ui {

namespace {

// This is extra width added to each line's width hint so the last character is not at the scroll
// edge.
constexpr int kLineEndRoom = 8;
constexpr const char* kSaveFailed = "Cannot open LOG file for saving!";
constexpr const char* kNothingToSave = "Nothing has been logged since the log was last started: there is nothing to save.";

// Every item 16 pixels high, no selection, colours by direction marker.
class LogLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const CShowLogDlg::LineColors colors = CShowLogDlg::ColorsFor(text);
        painter->save();
        // The colour runs on to the right edge past a shorter line's end.
        QRect row = option.rect;
        // The fill is stretched to the viewport's width, so short lines are coloured to the right
        // edge.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            row.setRight(std::max(row.right(), view->viewport()->width() - 1));
        painter->setClipRect(row);
        painter->fillRect(row, colors.background);
        painter->setFont(option.font);
        painter->setPen(colors.text);
        const QFontMetrics fm(option.font);
        // The text is centred vertically; for example, a 16-pixel row with a 13-pixel font starts
        // one pixel down.
        const int top = option.rect.top() + (option.rect.height() - fm.height()) / 2;
        painter->drawText(QPoint(option.rect.left(), top + fm.ascent()), text);
        painter->restore();
    }

    // As wide as the line, so that the list scrolls sideways to its end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        // The height is always kItemHeight, whatever the font.
        return {QFontMetrics(option.font).horizontalAdvance(text) + kLineEndRoom, CShowLogDlg::kItemHeight};
    }
};

// The wait cursor while a copy is written.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString SettingKey(const char* key)
{
    // For example, "Log X" becomes the key "Settings/Log X".
    return QStringLiteral("Settings/") + QLatin1String(key);
}

}  // namespace

// The QPointer becomes null when the dialog is destroyed on close, so the static never points at a
// deleted window.
QPointer<CShowLogDlg> CShowLogDlg::instance_;

CShowLogDlg::LineColors CShowLogDlg::ColorsFor(const QString& line)
{
    // "[R->H]" is tested first, so a line carrying both markers gets its colours.
    if (line.contains(QLatin1String("[R->H]")))
        return {QColor(128, 0, 0), QColor(215, 215, 215)};
    if (line.contains(QLatin1String("[H->R]")))
        return {QColor(0, 0, 128), QColor(255, 255, 255)};
    return {QColor(0, 0, 0), QColor(205, 205, 205)};
}

QString CShowLogDlg::ProposedSaveName(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH-mm")) + QStringLiteral(".log");
}

CShowLogDlg::CShowLogDlg(QWidget* mainWindow, std::shared_ptr<const LogSource> log, QSettings* settings)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      mainWindow_(mainWindow),
      log_(std::move(log)),
      settings_(settings)
{
    // A settings object passed in is not owned. Settings opened here are owned by ownSettings_ and
    // live as long as the dialog.
    if (!settings_) {
        // The program names itself to the application object; otherwise the
        // same names are given here.
        if (!QCoreApplication::organizationName().isEmpty())
            ownSettings_ = std::make_unique<QSettings>();
        else
            ownSettings_ = std::make_unique<QSettings>(
                QStringLiteral("Tormelin"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        settings_ = ownSettings_.get();
    }
    setObjectName(QStringLiteral("CShowLogDlg"));
    // Closing deletes the dialog, which clears instance_.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Communication Log"));
    setFont(QFont(QStringLiteral("Tahoma"), 10));

    menu_ = new QMenuBar(this);
    menu_->setNativeMenuBar(false);
    menu_->addAction(QStringLiteral("&Save Log As..."), this, &CShowLogDlg::OnSaveLogAs);
    menu_->addAction(QStringLiteral("&Clear Log"), this, &CShowLogDlg::OnClearLog);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1036"));
    list_->setAccessibleName(QStringLiteral("Frames exchanged with the receiver"));
    list_->setItemDelegate(new LogLineDelegate(list_));
    // Lines differ in width: a long one is scrolled to, never cut.
    list_->setUniformItemSizes(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // LayoutList uses the width and height that PlaceWindow has just set, so it must come after
    // it.
    PlaceWindow();
    LayoutList();
    // A log file that cannot be read leaves the list empty. The file has no
    // limit; only its last lines can stay in the list.
    const std::vector<std::string> lines = log_->Lines();
    // keep is 1001; for example, 1500 lines start at index 499 and load 1001 of them, and
    // AddLine's trim keeps that count.
    const std::size_t keep = static_cast<std::size_t>(kKeptLines) + 1;
    for (std::size_t i = lines.size() > keep ? lines.size() - keep : 0; i < lines.size(); ++i)
        AddLine(lines[i]);
    // IsReady becomes true only once the stored lines are in, and ShowLog and ShowLine test it.
    ready_ = true;
}

CShowLogDlg::~CShowLogDlg()
{
    ready_ = false;
}

void CShowLogDlg::PlaceWindow()
{
    const DlgUnits du(font());
    const int menuHeight = menu_->sizeHint().height();
    // The designed client size is 290x394 dialog units plus the menu bar; the frame margins below
    // turn it into an outer size.
    const QSize designed = du.Size(290, 394) + QSize(0, menuHeight);
    const QMargins frame = FrameMargins(this);
    const int x = Setting("Log X");
    const int y = Setting("Log Y");
    const int cx = Setting("Log CX");
    const int cy = Setting("Log CY");
    // The stored size is the outer one. A size never stored (the window was
    // only moved so far) would make an invisible window: the designed one is used.
    QRect outer(QPoint(x, y), QSize(cx > 0 ? cx : designed.width() + frame.left() + frame.right(),
                                    cy > 0 ? cy : designed.height() + frame.top() + frame.bottom()));
    // All four settings at 0 means nothing was stored, so the window is centred over the main
    // window, or else over the primary screen's available area.
    if (x == 0 && y == 0 && cx == 0 && cy == 0) {
        QRect over;
        if (mainWindow_)
            over = mainWindow_->window()->frameGeometry();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            over = screen->availableGeometry();
        outer.moveCenter(over.center());
    }
    // Whatever was stored or designed, all of it on a screen.
    PlaceOnScreen(this, outer);
    RefitWhenShown(this);
}

void CShowLogDlg::LayoutList()
{
    const int top = menu_->sizeHint().height();
    menu_->setGeometry(0, 0, width(), top);
    // The list fills the client area below the menu with a 5-pixel margin on each side.
    list_->setGeometry(5, top + 5, width() - 10, height() - top - 10);
}

void CShowLogDlg::AddLine(const QString& line)
{
    // The oldest lines are removed before adding, so the list never holds more than kKeptLines+1:
    // 1001 becomes 1000, then the new line makes 1001 again.
    while (list_->count() > kKeptLines)
        delete list_->takeItem(0);
    auto* item = new QListWidgetItem(line, list_);
    // A line wider than the window is read whole in its tip.
    item->setToolTip(line);
    // The newest line stays in view.
    list_->scrollToBottom();
}

void CShowLogDlg::AddLine(const std::string& line)
{
    AddLine(QString::fromStdString(line));
}

QStringList CShowLogDlg::Lines() const
{
    QStringList lines;
    lines.reserve(list_->count());
    for (int i = 0; i < list_->count(); ++i)
        lines.append(list_->item(i)->text());
    return lines;
}

void CShowLogDlg::OnSaveLogAs()
{
    const QString logPath = QString::fromStdString(log_->Path());
    // There is nothing to copy when the log is closed and its path is empty or names no file.
    if (!log_->IsOpen() && (logPath.isEmpty() || !QFileInfo::exists(logPath))) {
        ShowMessage(QString::fromLatin1(kNothingToSave), QGuiApplication::applicationDisplayName(), false);
        FocusMainWindow();
        return;
    }
    const std::optional<QString> chosen = ChooseSaveFile(ProposedSaveName(QDateTime::currentDateTime()));
    // An empty name is treated as a cancel.
    if (!chosen || chosen->isEmpty()) {
        FocusMainWindow();
        return;
    }
    // The destructor restores the cursor on every return below.
    BusyCursor busy;
    // Saving the log over itself would empty it before it is read.
    const QFileInfo target(*chosen);
    // canonicalFilePath resolves links but is empty for a file that does not exist, so the
    // existence check comes first.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(logPath).canonicalFilePath()) {
        FocusMainWindow();
        return;
    }
    // encodeName gives the path in the file system's 8-bit encoding for the std::string interface.
    // On failure, focus stays on this window.
    if (!log_->CopyTo(QFile::encodeName(*chosen).toStdString()).Ok()) {
        ShowMessage(QString::fromLatin1(kSaveFailed), QStringLiteral("Error!"), true);
        return;
    }
    FocusMainWindow();
}

void CShowLogDlg::OnClearLog()
{
    log_->Clear();
    list_->clear();
    FocusMainWindow();
}

std::optional<QString> CShowLogDlg::ChooseSaveFile(const QString& proposedName)
{
    // A chooser that has been set replaces the file dialog completely.
    if (chooser_)
        return chooser_(proposedName);
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilters({QStringLiteral("Log files (*.log)"), QStringLiteral("All files **.*) (*)")});
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void CShowLogDlg::ShowMessage(const QString& text, const QString& caption, bool error)
{
    // A sink gets the text and caption but not the error flag.
    if (sink_) {
        sink_(text, caption);
        return;
    }
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, caption, text, QMessageBox::Ok, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void CShowLogDlg::FocusMainWindow()
{
    if (mainWindow_)
        mainWindow_->window()->activateWindow();
}

int CShowLogDlg::Setting(const char* key) const
{
    // A missing key reads as 0, which PlaceWindow takes to mean nothing was stored.
    return settings_->value(SettingKey(key), 0).toInt();
}

void CShowLogDlg::Store(const char* key, int value)
{
    settings_->setValue(SettingKey(key), value);
}

void CShowLogDlg::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier counts as plain, so keypad Enter is handled like Return.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        close();  // destroys it
        return;
    }
    // Enter would end the dialog without destroying it; here it does nothing.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The key is accepted so it does not reach QDialog, which would end the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CShowLogDlg::closeEvent(QCloseEvent* event)
{
    // ready_ is cleared only when the close was accepted.
    QDialog::closeEvent(event);
    // Destroyed a moment later: no longer the window Show Log brings back.
    if (event->isAccepted())
        ready_ = false;
}

void CShowLogDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Placement during set-up is not stored; only the user's own moves are.
    if (settingUp_)
        return;
    const QRect outer = frameGeometry();
    Store("Log X", outer.x());
    Store("Log Y", outer.y());
}

void CShowLogDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive before the list exists, and LayoutList needs it.
    if (!list_)
        return;
    LayoutList();
    if (!settingUp_) {
        const QRect outer = frameGeometry();
        Store("Log CX", outer.width());
        Store("Log CY", outer.height());
    }
    // The first resize that gets here ends set-up without being stored; every move and resize
    // after it is stored.
    settingUp_ = false;
}

CShowLogDlg* CShowLogDlg::ShowLog(QWidget* mainWindow, std::shared_ptr<const LogSource> log, QSettings* settings)
{
    // A ready window is only brought to the front. One that is closing (not ready, waiting to be
    // deleted) is deleted now and replaced.
    if (instance_ && instance_->IsReady()) {
        instance_->show();
        instance_->raise();
        instance_->activateWindow();
        return instance_;
    }
    if (instance_)
        delete instance_.data();
    // The new window gets the caller's settings, or opens its own when given nullptr.
    instance_ = new CShowLogDlg(mainWindow, log, settings);
    instance_->show();
    return instance_;
}

CShowLogDlg* CShowLogDlg::Instance()
{
    return instance_;
}

void CShowLogDlg::ShowLine(const std::string& line)
{
    // A line that arrives while no ready window exists is not shown.
    if (instance_ && instance_->IsReady())
        instance_->AddLine(line);
}

void CShowLogDlg::CloseInstance()
{
    // Deleting the window also nulls instance_, so a later ShowLog builds a new one.
    if (instance_)
        delete instance_.data();
}

}  // namespace zuvo::ui
