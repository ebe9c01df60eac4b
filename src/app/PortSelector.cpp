/*
 * Wraps the editable PortComboBox and its label, and turns user actions into signals. Picking an
 * entry or finishing an edit emits portChosen, and Enter emits connectRequested. chosen_ holds the
 * last port reported or shown, so a finished edit is reported only when the text changed. Show
 * changes the box with its signals blocked; Choose does the same and then emits portChosen.
 */
#include "app/PortSelector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace zuvo::app {

PortSelector::PortSelector(QWidget* parent) : QWidget(parent)
{
    box_ = new PortComboBox(this);
    box_->setObjectName(QStringLiteral("portList"));
    box_->setEditable(true);
    // Typed names are not added to the list; entries come only from Refill.
    box_->setInsertPolicy(QComboBox::NoInsert);
    box_->setMaxVisibleItems(10);
    box_->lineEdit()->setPlaceholderText(QLatin1String(PortComboBox::kPlaceholder));
    box_->setAccessibleName(QStringLiteral("Port"));
    box_->lineEdit()->setAccessibleName(QStringLiteral("Port"));
    label_ = new QLabel(QStringLiteral("&Port:"), this);
    label_->setObjectName(QStringLiteral("portLabel"));
    label_->setBuddy(box_);
    // The label's buddy gives the Alt+P mnemonic, and the focus proxy sends the selector's focus
    // to the box.
    setFocusProxy(box_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addWidget(box_, 1, Qt::AlignVCenter);

    connect(box_, &QComboBox::textActivated, this, [this](const QString& text) { Report(text.trimmed()); });
    // Fires on Enter and on focus loss. Comparing with chosen_ keeps, for example, a picked entry
    // from being reported again when the user tabs away.
    connect(box_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (Text() != chosen_)
            Report(Text());
    });
    // The box may report one key twice: the request goes out once, after
    // the key's own handling (a completion taken) is done.
    connect(box_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Deferred to the next event-loop pass, and skipped while the box is disabled.
        QTimer::singleShot(0, this, [this] {
            if (box_->isEnabled())
                emit connectRequested();
        });
    });
    connect(box_, &PortComboBox::aboutToShowPopup, this, &PortSelector::listAboutToShow);
    connect(box_, &PortComboBox::systemPortsListed, this, &PortSelector::systemPortsListed);
}

QString PortSelector::Text() const
{
    return box_->currentText().trimmed();
}

QStringList PortSelector::Listed() const
{
    QStringList ports;
    for (int i = 0; i < box_->count(); ++i)
        ports << box_->itemText(i);
    return ports;
}

void PortSelector::Show(const QString& port)
{
    // Keeps the box's own signals from firing, so showing a port is not taken as the user choosing
    // it.
    const QSignalBlocker block(box_);
    box_->ShowPort(port);
    chosen_ = port.trimmed();
}

void PortSelector::Choose(const QString& port)
{
    Show(port);
    emit portChosen(chosen_);
}

void PortSelector::Report(const QString& port)
{
    // Empty text is never reported.
    if (port.isEmpty())
        return;
    chosen_ = port;
    emit portChosen(port);
}

}  // namespace zuvo::app
