#include "app/DialogSeams.h"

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

QWidget* CreateWaitDialog(QWidget* owner, const std::string& text)
{
    return CWaitDlg::Open(owner, text);
}

void DestroyWaitDialog(QWidget* dialog)
{
    if (dialog && dialog == CWaitDlg::Current())
        CWaitDlg::Close();
    else
        delete dialog;
}

std::optional<std::string> EditDescriptionDialog(QWidget* parent, const std::string& current)
{
    return CEditDescDlg::Edit(parent, current);
}

void ShowAboutDialog(QWidget* parent)
{
    CAboutDlg dialog(parent);
    dialog.exec();
}

QWidget* CreateLogWindow(QWidget* parent, Configurator& core)
{
    return CShowLogDlg::ShowLog(parent, core.Log());
}

bool IsLogWindowReady(QWidget* window)
{
    auto* log = qobject_cast<CShowLogDlg*>(window);
    return log && log->IsReady();
}

void AddLogWindowLine(QWidget* window, const std::string& line)
{
    if (auto* log = qobject_cast<CShowLogDlg*>(window))
        log->AddLine(line);
}

}  // namespace zuvo::app
