// The main window's calls into its secondary windows, in one place so that
// each can be swapped without touching the window's logic.
#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace zuvo {
class Configurator;
}

namespace zuvo::app {

// The modeless wait window, owned by owner; shown on return.
QWidget* CreateWaitDialog(QWidget* owner, const std::string& text);
void DestroyWaitDialog(QWidget* dialog);

// The description dialog; nullopt when closed without confirming.
std::optional<std::string> EditDescriptionDialog(QWidget* parent, const std::string& current);

void ShowAboutDialog(QWidget* parent);

// The communication log window, modeless, owned by parent; shown on return.
QWidget* CreateLogWindow(QWidget* parent, Configurator& core);
// True while the log window is open and can take lines.
bool IsLogWindowReady(QWidget* window);
void AddLogWindowLine(QWidget* window, const std::string& line);

}  // namespace zuvo::app
