// The wait dialog: a small caption-less window kept on top while a longer
// exchange with the receiver runs, with a text and the busy animation. It is
// modeless; at most one exists at a time.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <string>

class QLabel;

namespace zuvo::ui {

class CPictureEx;

class CWaitDlg : public QDialog {
    Q_OBJECT
public:
    // Number of the busy animation among the program's resources.
    static constexpr int kAnimationResource = 1008;

    CWaitDlg(QWidget* mainWindow, const QString& text);
    ~CWaitDlg() override;

    // Takes down an open wait dialog, then shows a new one with the text
    // (UTF-8) centred on the main window's screen.
    static CWaitDlg* Open(QWidget* mainWindow, const std::string& text);
    // Takes the wait dialog down, if one is open.
    static void Close();
    // The open wait dialog, or nullptr.
    static CWaitDlg* Current();

    QString Text() const;
    CPictureEx* Picture() const { return picture_; }

    void reject() override;  // only the program takes it down

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CentreOnScreen();

    QWidget* mainWindow_ = nullptr;
    QLabel* text_ = nullptr;
    CPictureEx* picture_ = nullptr;

    static QPointer<CWaitDlg> current_;
};

}  // namespace zuvo::ui
