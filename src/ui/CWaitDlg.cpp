#include "CWaitDlg.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "CPictureEx.h"
#include "DlgUnits.h"

namespace zuvo::ui {

QPointer<CWaitDlg> CWaitDlg::current_;

CWaitDlg::CWaitDlg(QWidget* mainWindow, const QString& text)
    : QDialog(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("CWaitDlg"));
    // It has no caption to name it.
    setAccessibleName(QStringLiteral("Please wait"));
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    setModal(false);
    const DlgUnits du(font());
    setFixedSize(du.Size(243, 36));

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("1006"));
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text_->setWordWrap(true);
    text_->setGeometry(du.Rect(29, 5, 209, 26));
    text_->setText(text);
    // A screen reader reads it on one line.
    text_->setAccessibleName(text.simplified());

    picture_ = new CPictureEx(this);
    picture_->setObjectName(QStringLiteral("1007"));
    picture_->setAccessibleName(QStringLiteral("Busy"));
    picture_->setGeometry(du.Rect(5, 10, 20, 20));
    // A picture that cannot be loaded leaves an empty area; nothing is said.
    if (picture_->LoadFromResource(kAnimationResource))
        picture_->StartAnimation();

    CentreOnScreen();
}

CWaitDlg::~CWaitDlg()
{
    // The animation thread draws into the picture: end it before anything goes.
    picture_->StopAnimation();
}

CWaitDlg* CWaitDlg::Open(QWidget* mainWindow, const std::string& text)
{
    Close();
    auto* dialog = new CWaitDlg(mainWindow, QString::fromStdString(text));
    current_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void CWaitDlg::Close()
{
    if (current_) {
        CWaitDlg* dialog = current_;
        current_ = nullptr;
        delete dialog;
    }
}

CWaitDlg* CWaitDlg::Current()
{
    return current_;
}

QString CWaitDlg::Text() const
{
    return text_->text();
}

void CWaitDlg::reject() {}

void CWaitDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter would end a dialog; this one ends with its exchange.
    event->accept();
}

void CWaitDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Without a caption the window needs an edge to stand out from the one below.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CWaitDlg::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4) would leave the exchange without
    // its dialog; the program's own requests go through.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void CWaitDlg::CentreOnScreen()
{
    QScreen* screen = mainWindow_ ? mainWindow_->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace zuvo::ui
