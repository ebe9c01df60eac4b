// The communication log window: the log lines in a coloured list, at most
// 1,001 of them, with "Save Log As" and "Clear Log". One at most exists; it
// is destroyed when closed and remembers its place in the settings.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/LogSource.h"

class QListWidget;
class QMenuBar;
class QSettings;

namespace zuvo::ui {

class CShowLogDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kKeptLines = 1000;  // plus the newest one
    static constexpr int kItemHeight = 16;

    struct LineColors {
        QColor text;
        QColor background;
    };
    // By direction marker: "[R->H]" first, then "[H->R]", else neither.
    static LineColors ColorsFor(const QString& line);
    // "%Y-%m-%d %H-%M.log"
    static QString ProposedSaveName(const QDateTime& when);

    // settings: the program's settings (group "Settings" is used); nullptr
    // opens them as the program does (organisation "Tormelin", application
    // the executable's file name).
    CShowLogDlg(QWidget* mainWindow, std::shared_ptr<const LogSource> log, QSettings* settings = nullptr);
    ~CShowLogDlg() override;

    // True from the end of its set-up until it is destroyed.
    bool IsReady() const { return ready_; }
    void AddLine(const QString& line);
    void AddLine(const std::string& line);
    QStringList Lines() const;
    QListWidget* List() const { return list_; }
    QMenuBar* MenuBar() const { return menu_; }

    void OnSaveLogAs();
    void OnClearLog();

    // --- The program's one log window -------------------------------------
    // Show Log: brings a ready log window to the front, else replaces any
    // other by a new one, shown.
    static CShowLogDlg* ShowLog(QWidget* mainWindow, std::shared_ptr<const LogSource> log,
                                QSettings* settings = nullptr);
    static CShowLogDlg* Instance();
    // A logged line (UTF-8) for the log window, if one is ready.
    static void ShowLine(const std::string& line);
    // Destroys the log window, if any (the main window's end).
    static void CloseInstance();

    // Where "Save Log As" gets its file name and shows its messages; tests
    // replace the dialogs. nullopt: the user cancelled.
    using SaveChooser = std::function<std::optional<QString>(const QString& proposedName)>;
    using MessageSink = std::function<void(const QString& text, const QString& caption)>;
    void SetSaveChooser(SaveChooser chooser) { chooser_ = std::move(chooser); }
    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceWindow();
    void LayoutList();
    std::optional<QString> ChooseSaveFile(const QString& proposedName);
    void ShowMessage(const QString& text, const QString& caption, bool error);
    void FocusMainWindow();
    int Setting(const char* key) const;
    void Store(const char* key, int value);

    QPointer<QWidget> mainWindow_;
    std::shared_ptr<const LogSource> log_;
    std::unique_ptr<QSettings> ownSettings_;
    QSettings* settings_ = nullptr;
    QMenuBar* menu_ = nullptr;
    QListWidget* list_ = nullptr;
    bool settingUp_ = true;
    bool ready_ = false;
    SaveChooser chooser_;
    MessageSink sink_;

    static QPointer<CShowLogDlg> instance_;
};

}  // namespace zuvo::ui
