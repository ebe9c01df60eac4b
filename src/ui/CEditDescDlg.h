// The dialog that edits the description of one place: one line of at most
// 74 characters and the "DONE" button.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace zuvo::ui {

class CEditDescDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 74;

    explicit CEditDescDlg(QWidget* parent = nullptr);

    void SetDescription(const QString& text);
    // The place (1 to 180) the description is for, as a screen reader names the field.
    void SetPlace(int place);
    QString Description() const;

    QLineEdit* EditBox() const { return edit_; }
    QPushButton* DoneButton() const { return done_; }

    // Runs the dialog modally on the current description (UTF-8). The new
    // text when it ends with "DONE" or Enter; nullopt for the close box or Escape.
    static std::optional<std::string> Edit(QWidget* parent, int place, const std::string& current);

private:
    QLineEdit* edit_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace zuvo::ui
