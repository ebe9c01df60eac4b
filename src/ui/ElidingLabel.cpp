#include "ui/ElidingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace zuvo::ui {

namespace {

// What the label asks for beside its frame whatever its text.
constexpr int kMinimumCharacters = 8;

}  // namespace

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidingLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int frame = 2 * (frameWidth() + margin());
    return {fm.averageCharWidth() * kMinimumCharacters + frame, fm.height() + frame};
}

QString ElidingLabel::ShownText() const
{
    // One line: line breaks in a description read as spaces.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    // The frame as any label draws it, the text cut to fit.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
    UpdateToolTip();
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    UpdateToolTip();
}

bool ElidingLabel::event(QEvent* event)
{
    // The text may have changed since the last paint (a hidden label).
    if (event->type() == QEvent::ToolTip)
        UpdateToolTip();
    return QLabel::event(event);
}

void ElidingLabel::UpdateToolTip()
{
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString tip = ShownText() == line ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
}

}  // namespace zuvo::ui
