// What tests and the picture tools reach inside the main window, without
// widening its public face or looking its widgets up by name.
#pragma once

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <vector>

#include "app/CConfiguratorDlg.h"
#include "app/EditHistory.h"
#include "app/PortSelector.h"
#include "ui/CMyEditGrid.h"

// Only static functions that hand back the window's own pointers, so each result is the live
// widget or object inside w and is usable only while w exists.
class MainWindowTestPeer {
public:
    static CMyEditGrid* DeviceGrid(const CConfiguratorDlg& w) { return w.deviceGrid_; }
    static CMyEditGrid* RelayGrid(const CConfiguratorDlg& w) { return w.relayGrid_; }
    static zuvo::app::PortSelector* Ports(const CConfiguratorDlg& w) { return w.ports_; }
    // Goes through ports_, so it needs the port selector to exist; the box is whatever that
    // selector's Box() returns.
    static PortComboBox* PortBox(const CConfiguratorDlg& w) { return w.ports_->Box(); }
    static QLabel* Status(const CConfiguratorDlg& w) { return w.statusText_; }
    static QLabel* Description(const CConfiguratorDlg& w) { return w.descriptionText_; }

    static QPushButton* ConnectButton(const CConfiguratorDlg& w) { return w.connectButton_; }
    static QPushButton* LearnButton(const CConfiguratorDlg& w) { return w.learnButton_; }
    static QPushButton* DeleteButton(const CConfiguratorDlg& w) { return w.deleteButton_; }
    static QPushButton* DeleteAllButton(const CConfiguratorDlg& w) { return w.deleteAllButton_; }
    static QPushButton* DescriptionButton(const CConfiguratorDlg& w) { return w.setDescriptionButton_; }
    static QPushButton* SendButton(const CConfiguratorDlg& w) { return w.setConfigurationButton_; }
    static QPushButton* ShowLogButton(const CConfiguratorDlg& w) { return w.showLogButton_; }
    // Every push button of the window.
    static std::vector<QPushButton*> Buttons(const CConfiguratorDlg& w)
    {
        // Seven buttons in this fixed order, which is not their order on screen, so a test that
        // walks them should not rely on position.
        return {w.learnButton_, w.deleteButton_, w.deleteAllButton_, w.setDescriptionButton_,
                w.setConfigurationButton_, w.connectButton_, w.showLogButton_};
    }

    static QMenuBar* MenuBar(const CConfiguratorDlg& w) { return w.menuBar_; }
    static QMenu* EditMenu(const CConfiguratorDlg& w) { return w.editMenu_; }
    static QMenu* HelpMenu(const CConfiguratorDlg& w) { return w.helpMenu_; }
    // Every item of every menu, submenus included.
    static std::vector<QAction*> MenuActions(const CConfiguratorDlg& w)
    {
        // Depth-first walk with an explicit stack: it starts from the bar's own entries (the menu
        // titles), keeps each action it takes, and pushes the items of any action that opens a
        // menu, so submenus are reached at any depth.
        std::vector<QAction*> all;
        const QList<QAction*> menus = w.menuBar_->actions();
        std::vector<QAction*> todo(menus.begin(), menus.end());
        while (!todo.empty()) {
            // Taking from the back yields menus last-first: for a bar of Edit then Help, Help and
            // its items are collected before Edit. Separators are actions too, so they are
            // included.
            QAction* action = todo.back();
            todo.pop_back();
            all.push_back(action);
            if (QMenu* menu = action->menu())
                for (QAction* item : menu->actions())
                    todo.push_back(item);
        }
        return all;
    }
    static QAction* UndoAction(const CConfiguratorDlg& w) { return w.undoAction_; }
    static QAction* RedoAction(const CConfiguratorDlg& w) { return w.redoAction_; }
    static QAction* ManualAction(const CConfiguratorDlg& w) { return w.manualAction_; }

    // What holds the controls and scrolls them on a small screen.
    static QScrollArea* Scroller(const CConfiguratorDlg& w) { return w.scroller_; }
    // The controls laid out in the window, the groups that hold the tables
    // among them (not what the groups hold).
    static std::vector<QWidget*> Controls(const CConfiguratorDlg& w)
    {
        std::vector<QWidget*> controls;
        // Starts at client_'s layout and opens only nested layouts; a widget item is collected
        // without looking inside it, which is why a group's tables are left out, and spacer items,
        // being neither, are dropped.
        std::vector<QLayoutItem*> todo{w.client_->layout()};
        while (!todo.empty()) {
            QLayoutItem* item = todo.back();
            todo.pop_back();
            if (QWidget* widget = item->widget())
                controls.push_back(widget);
            else if (QLayout* layout = item->layout())
                for (int i = 0; i < layout->count(); ++i)
                    todo.push_back(layout->itemAt(i));
        }
        return controls;
    }

    static QWidget* LogWindow(const CConfiguratorDlg& w) { return w.logWindow_; }
    // Comes from host_'s WaitDialog(), not from a member of the window itself.
    static QWidget* WaitDialog(const CConfiguratorDlg& w) { return w.host_->WaitDialog(); }
    static zuvo::app::EditHistory* History(const CConfiguratorDlg& w) { return w.history_; }
};
