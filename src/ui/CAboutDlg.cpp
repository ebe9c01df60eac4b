/*
 * Builds the fixed-size About box, laid out in dialog units from its own font, with an icon label
 * and two centered text labels filled from texts compiled into the program. ReadVersionInfo
 * supplies those texts and the constructor places them. keyPressEvent lets Enter close the box,
 * since it has no buttons.
 */
#include "CAboutDlg.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

#include <algorithm>

#include "DlgUnits.h"

#ifndef ZUVO_VERSION
// An empty default lets a build without the macro still compile.
#define ZUVO_VERSION ""
#endif
#ifndef ZUVO_LEGAL_NOTICE
#define ZUVO_LEGAL_NOTICE ""
#endif

namespace zuvo::ui {

CAboutDlg::VersionInfo CAboutDlg::ReadVersionInfo()
{
    // Each macro expands to a string literal, so a build that defines neither yields two empty
    // texts.
    return {QStringLiteral(ZUVO_VERSION), QStringLiteral(ZUVO_LEGAL_NOTICE)};
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("About..."));
    setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    const DlgUnits du(font());
    // The size and every geometry below are in dialog units taken from the font just set, so
    // setFont must come before the DlgUnits is made.
    setFixedSize(du.Size(215, 34));

    auto* icon = new QLabel(this);
    icon->setAccessibleName(QStringLiteral("Program icon"));
    const QRect iconRect = du.Rect(7, 7, 20, 20);
    icon->setGeometry(iconRect);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Falls back from the parent's window icon to the application's, then to the style's computer
    // icon when the chosen one is null.
    QIcon picture = parent ? parent->window()->windowIcon() : QApplication::windowIcon();
    if (picture.isNull())
        picture = style()->standardIcon(QStyle::SP_ComputerIcon);
    // The pixmap is square and sized to the shorter side of the rect, so it is not stretched.
    const int side = std::min(iconRect.width(), iconRect.height());
    icon->setPixmap(picture.pixmap(QSize(side, side)));

    const VersionInfo info = ReadVersionInfo();

    version_ = new QLabel(this);
    version_->setObjectName(QStringLiteral("1019"));
    version_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    version_->setGeometry(du.Rect(34, 7, 174, 8));
    // The designed prefix always shows; with an empty version the label holds the prefix alone.
    version_->setText(QString::fromLatin1(kDesignedVersionText) + info.version);

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("1020"));
    notice_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notice_->setGeometry(du.Rect(34, 17, 174, 8));
    // An empty compiled notice falls back to the designed one.
    notice_->setText(info.legalNotice.isEmpty() ? QString::fromLatin1(kDesignedNotice) : info.legalNotice);
}

QString CAboutDlg::VersionText() const
{
    return version_->text();
}

QString CAboutDlg::NoticeText() const
{
    return notice_->text();
}

void CAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // No buttons: Enter closes it like Escape does.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // Only Enter with no modifier or the keypad modifier accepts; every other key, Escape
        // included, goes to QDialog's own handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace zuvo::ui
