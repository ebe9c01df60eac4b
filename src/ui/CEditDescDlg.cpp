/*
 * Builds the fixed-size description editor: one line edit limited to kMaxLength characters and a
 * default DONE button that accepts the dialog. Callers normally use Edit, which names the field
 * after the place for screen readers, loads the current text, runs the dialog modally and returns
 * the edited text or nothing.
 */
#include "CEditDescDlg.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "DlgUnits.h"

namespace zuvo::ui {

CEditDescDlg::CEditDescDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("CEditDescDlg"));
    setWindowTitle(QStringLiteral("Set Device Description"));
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    const DlgUnits du(font());
    setFixedSize(du.Size(303, 40));

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("1014"));
    edit_->setGeometry(du.Rect(5, 5, 293, 12));
    edit_->setMaxLength(kMaxLength);
    edit_->setAccessibleName(QStringLiteral("Description"));

    done_ = new QPushButton(QStringLiteral("&DONE"), this);
    done_->setObjectName(QStringLiteral("1"));
    done_->setToolTip(QStringLiteral("Keep this description for the place (Enter)"));
    done_->setGeometry(du.Rect(127, 21, 50, 14));
    // As the default button it is pressed by Enter in the line edit, which is how Enter ends the
    // dialog.
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);

    edit_->setFocus();
}

void CEditDescDlg::SetDescription(const QString& text)
{
    // A longer description (from a configuration file) is shown whole, so
    // that "DONE" without an edit does not cut it; typing stays limited.
    edit_->setMaxLength(std::max(kMaxLength, static_cast<int>(text.size())));
    edit_->setText(text);
}

void CEditDescDlg::SetPlace(int place)
{
    edit_->setAccessibleName(QStringLiteral("Description of place %1").arg(place));
}

QString CEditDescDlg::Description() const
{
    return edit_->text();
}

std::optional<std::string> CEditDescDlg::Edit(QWidget* parent, int place, const std::string& current)
{
    CEditDescDlg dialog(parent);
    dialog.SetPlace(place);
    // The UTF-8 text is converted with fromStdString; toStdString below turns the result back into
    // UTF-8.
    dialog.SetDescription(QString::fromStdString(current));
    // Rejected by Escape or the close box, the dialog yields nullopt and the caller keeps its
    // description.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Description().toStdString();
}

}  // namespace zuvo::ui
