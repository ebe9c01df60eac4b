#include "app/DialogSeams.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/CConfiguratorApp.h"
#include "config/Configurator.h"

namespace zuvo::app {

namespace {

constexpr int kDescriptionMax = 74;

}  // namespace

QWidget* CreateWaitDialog(QWidget* owner, const std::string& text)
{
    auto* dialog = new QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dialog->setObjectName(QStringLiteral("waitDialog"));
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(QString::fromStdString(text), dialog);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    dialog->setModal(false);
    dialog->show();
    return dialog;
}

void DestroyWaitDialog(QWidget* dialog)
{
    delete dialog;
}

std::optional<std::string> EditDescriptionDialog(QWidget* parent, const std::string& current)
{
    QDialog dialog(parent, Qt::Tool);
    dialog.setWindowTitle(QStringLiteral("Set Device Description"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(QString::fromStdString(current).left(kDescriptionMax), &dialog);
    edit->setMaxLength(kDescriptionMax);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("DONE"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text().toStdString();
}

void ShowAboutDialog(QWidget* parent)
{
    QMessageBox::about(parent, QStringLiteral("About"),
                       QStringLiteral("ZUVO Receiver Configuration Tool\nVersion %1\n%2")
                           .arg(CConfiguratorApp::GetProgramVersion(), QStringLiteral(ZUVO_LEGAL_NOTICE)));
}

QWidget* CreateLogWindow(QWidget* parent, Configurator& core)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("logWindow"));
    dialog->setWindowTitle(QStringLiteral("Communication Log"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("logList"));
    for (const std::string& line : core.Log().ReadLines())
        list->addItem(QString::fromStdString(line));
    layout->addWidget(list);
    dialog->resize(600, 400);
    dialog->show();
    return dialog;
}

bool IsLogWindowReady(QWidget* window)
{
    return window && window->isVisible();
}

void AddLogWindowLine(QWidget* window, const std::string& line)
{
    if (auto* list = window ? window->findChild<QListWidget*>(QStringLiteral("logList")) : nullptr) {
        list->addItem(QString::fromStdString(line));
        list->scrollToBottom();
    }
}

}  // namespace zuvo::app
