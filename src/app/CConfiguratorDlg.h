// The main window: both tables, the link controls, the menus. It draws the
// core's state and forwards every command to it; as the core's host it
// shows boxes, file choices and the secondary windows.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "app/WindowHost.h"
#include "core/Configurator.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QPushButton;
class QTimer;
class CMyEditGrid;

namespace zuvo::app {
class EditHistory;
class InstallerTools;
class PortSelector;
class RecoveryKeeper;
class SiteTools;
class SimulatedReceiver;
class ThemeChoice;
class UserDialogs;
}

struct StartOptions {
    QStringList ports;      // --port PATH, in the port list; the last one is selected
    bool simulate = false;  // --simulate: an in-process simulated receiver
    bool simulateDemo = false;  // ...holding a few demo devices instead of none
    QString openFile;       // a configuration file opened at start
    std::optional<std::string> sites;  // --sites BOOK; none: ZUVO_SITES or the default book
    // Work an earlier run kept is offered back once the window shows (the
    // program; tests offer it themselves).
    bool offerRecovery = false;
    // How often unsaved work is written to the recovery file.
    int recoveryIntervalMs = 5000;
    // What asks the user; nullptr: the program's own dialogs. Outlives the window.
    zuvo::app::UserDialogs* dialogs = nullptr;
    zuvo::CoreOptions core;
};

class CConfiguratorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CConfiguratorDlg(StartOptions options = {}, QWidget* parent = nullptr);
    ~CConfiguratorDlg() override;

    zuvo::Configurator& Core() { return *core_; }
    // What the core asks of the window: boxes, the wait dialog, file choices.
    zuvo::app::WindowHost& Host() const { return *host_; }
    // The simulated receiver's port, empty without --simulate.
    QString SimulatorPort() const;
    // Verifying, comparing, finding the receiver, the report (InstallerTools.cpp).
    zuvo::app::InstallerTools* Tools() const { return tools_; }
    // The site book, the Sites window and the chosen site (SiteTools.cpp).
    zuvo::app::SiteTools* Sites() const { return sites_; }
    // Light, dark or the desktop's look (ThemeChoice.cpp).
    zuvo::app::ThemeChoice* Theme() const { return theme_; }
    zuvo::app::UserDialogs& Dialogs() const { return *dialogs_; }

    // --- Commands ---------------------------------------------------------------
    // Connect or Disconnect, with the port the box shows.
    void OnConnectCommand();
    void OnShowLog();
    void OnAbout();
    // F1, Help > Manual: the manual in the desktop's browser.
    void OnManual();
    // The ports worth asking for the receiver, the one shown first: the USB
    // and ACM adapters, the ports named, the simulated receiver's and the
    // network ports connected through before (the list looked up anew).
    QStringList PortsToSearch();
    // Selects port as the user's choice (stored for the next start).
    void SelectPort(const QString& port);
    // Selects a port a later start named (as --port does at start); returns
    // why not while the window is connected or busy, empty when done.
    QString SelectHandedPort(const QString& port);
    // Opens a configuration file as "Open config" does, without the dialog.
    void OpenConfigFile(const QString& path);
    // The session ends (SIGTERM, a logout): unsaved edits go to the recovery
    // file, the line is released, the window closes; nothing is asked.
    // Returns the recovery file written, empty when there was nothing to keep.
    std::string EndWithoutQuestions();
    // Work an earlier run left in the recovery file: Restore puts it in the
    // tables as unsaved work under its name, Discard removes the file.
    void OfferRecovery();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;
    void accept() override;

private:
    friend class zuvo::app::WindowHost;
    friend class MainWindowTestPeer;

    // Converts dialog units of the window's font to pixels.
    QRect DialogRect(int x, int y, int w, int h) const;
    void BuildMenus(QLayout* layout);
    void BuildControls(QWidget* client);
    void ConnectSignals();
    void PlaceWindow();
    void SelectStoredPort();
    void RefreshPortList();
    // The port the box shows and Connect opens; not stored.
    void UsePort(const QString& port);
    void OnPortChosen(const QString& port);
    void OnEnterKey();
    void OnEscapeKey();
    QStringList OnChoiceListRequest() const;
    // Draws what changed of the core's state (zuvo::refresh bits).
    void Redraw(unsigned what);
    // Remembers port for the next start (never the simulator's).
    void StorePort(const QString& port);
    void OnWindowMoved();
    // Writes the window's place once it has settled, not at every step of a drag.
    void StoreGeometry();
    void RefreshControls();
    void RefreshUndo();
    void CloseProgram();
    // Starts the simulated receiver once and selects its terminal.
    void StartSimulator();
    template <class F>
    void Forward(F&& command);

    StartOptions options_;
    std::unique_ptr<zuvo::app::WindowHost> host_;
    std::unique_ptr<zuvo::Configurator> core_;
    std::unique_ptr<zuvo::app::SimulatedReceiver> simulator_;
    std::unique_ptr<zuvo::app::UserDialogs> ownDialogs_;
    zuvo::app::UserDialogs* dialogs_ = nullptr;
    zuvo::app::InstallerTools* tools_ = nullptr;  // owned as a child
    zuvo::app::SiteTools* sites_ = nullptr;       // owned as a child
    zuvo::app::ThemeChoice* theme_ = nullptr;     // owned as a child
    zuvo::app::RecoveryKeeper* recovery_ = nullptr;  // owned as a child
    zuvo::app::EditHistory* history_ = nullptr;      // owned as a child
    int unitX_ = 6;
    int unitY_ = 13;

    CMyEditGrid* relayGrid_ = nullptr;
    CMyEditGrid* deviceGrid_ = nullptr;
    QPushButton* learnButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* deleteAllButton_ = nullptr;
    QPushButton* setDescriptionButton_ = nullptr;
    QPushButton* setConfigurationButton_ = nullptr;
    zuvo::app::PortSelector* ports_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* showLogButton_ = nullptr;
    QLabel* descriptionText_ = nullptr;

    QWidget* client_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* newAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* connectAction_ = nullptr;
    QAction* sendAction_ = nullptr;
    QAction* showLogAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* manualAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;

    QPointer<QWidget> logWindow_;
    QString selectedPort_;
    bool initialised_ = false;
    bool firstMove_ = true;  // the placement at start-up is not a move to remember
    bool geometryPending_ = false;
    QTimer* geometryTimer_ = nullptr;
    bool closing_ = false;
};
