/*
 * Builds the question asked when a connection goes through another port than the one the chosen
 * site records. It shows that question in a message box whose clicked button maps to a
 * SitePortAnswer. WidgetDialogs::AskSitePort forwards to the box, so callers that go through the
 * dialogs interface reach the same question.
 */
#include "app/SitePortQuestion.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/DialogSeams.h"

namespace zuvo::app {

std::string SitePortQuestionText(const std::string& site, const std::string& known, const std::string& port,
                                 bool mayRecord)
{
    // Each port on a line of its own: a path or URL is never broken over two.
    std::string text = "The receiver of site \"" + site + "\" is reached at\n    " + known +
                       "\nbut this connection goes through\n    " + port + ".";
    // Only a real port may become the site's port. The simulator's port gets a yes/no-style
    // question without the record option.
    if (mayRecord)
        return text + "\n\nIf it is now reached there, use this port for the site from now on; else go on "
                      "without the site, so that nothing read there is stored in it.";
    return text + "\n\nA simulated receiver is no site's receiver: connect without the site, so that nothing "
                  "read there is stored in it?";
}

SitePortAnswer WidgetDialogs::AskSitePort(QWidget* parent, const std::string& text, bool mayRecord)
{
    return AskSitePortBox(parent, text, mayRecord);
}

SitePortAnswer AskSitePortBox(QWidget* parent, const std::string& text, bool mayRecord)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Site"), QString::fromStdString(text), QMessageBox::NoButton,
                    parent);
    box.setObjectName(QStringLiteral("sitePortBox"));
    NameIcon(box);
    // The box stays above other windows, so it is not hidden behind the window that triggered the
    // connection.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Wide enough that a port's name is seldom broken over two lines.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 64);
    QPushButton* use = nullptr;
    // Without mayRecord, use stays null, and the check below can never match it.
    if (mayRecord) {
        use = box.addButton(QStringLiteral("&Use this port for the site from now on"), QMessageBox::AcceptRole);
        use->setObjectName(QStringLiteral("sitePortUse"));
    }
    QPushButton* without = box.addButton(QStringLiteral("&Go on without the site"), QMessageBox::AcceptRole);
    without->setObjectName(QStringLiteral("sitePortWithout"));
    QPushButton* cancel = box.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("sitePortCancel"));
    // Closing the box connects nowhere.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Any other outcome, Cancel by button, Escape or closing the box, gives Cancel.
    if (use && box.clickedButton() == use)
        return SitePortAnswer::UseForSite;
    return box.clickedButton() == without ? SitePortAnswer::WithoutSite : SitePortAnswer::Cancel;
}

}  // namespace zuvo::app
