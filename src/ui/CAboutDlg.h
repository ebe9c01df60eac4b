// The About box: the tool's name with its version, and the legal notice,
// both compiled into the program.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace zuvo::ui {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kDesignedVersionText = "ZUVO Configuration Tool, version ";
    static constexpr const char* kDesignedNotice = "Copyright (C) Tormelin";

    struct VersionInfo {
        QString version;
        QString legalNotice;
    };
    // Each text empty when the program carries none.
    static VersionInfo ReadVersionInfo();

    explicit CAboutDlg(QWidget* parent = nullptr);

    QString VersionText() const;
    QString NoticeText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* version_ = nullptr;
    QLabel* notice_ = nullptr;
};

}  // namespace zuvo::ui
