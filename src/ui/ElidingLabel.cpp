#include "ui/ElidingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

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

void ElidingLabel::SetKeepsLines(bool keeps)
{
    keepsLines_ = keeps;
    updateGeometry();
    update();
}

QSize ElidingLabel::sizeHint() const
{
    return minimumSizeHint();
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int frame = 2 * (frameWidth() + margin());
    const int lines = keepsLines_ ? static_cast<int>(text().count(QLatin1Char('\n'))) + 1 : 1;
    return {fm.averageCharWidth() * kMinimumCharacters + frame, fm.height() + fm.lineSpacing() * (lines - 1) + frame};
}

QString ElidingLabel::WholeText() const
{
    if (keepsLines_)
        return text();
    // One line: line breaks in a description read as spaces.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString ElidingLabel::ShownText() const
{
    const int room = contentsRect().width() - 2 * margin();
    QStringList lines = WholeText().split(QLatin1Char('\n'));
    const QFontMetrics fm = fontMetrics();
    const bool fits = std::all_of(lines.begin(), lines.end(),
                                  [&](const QString& line) { return fm.horizontalAdvance(line) <= room; });
    if (keepsLines_ && !fits && lines.contains(QString())) {
        // A line too long for the room flows on into the lines the label has
        // (the status' empty first one) before anything is cut; lines that
        // all hold text stay apart.
        const QStringList words = lines.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList flowed(1);
        for (const QString& word : words) {
            QString& line = flowed.back();
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(longer) <= room || line.isEmpty() || flowed.size() == lines.size())
                line = longer;
            else
                flowed.append(word);
        }
        while (flowed.size() < lines.size())
            flowed.prepend(QString());
        lines = flowed;
    } else if (keepsLines_ && !fits) {
        // Lines that all hold text: a line too long goes on in a line the
        // label's height has to spare (the status with a site above it).
        const int spare = (contentsRect().height() - 2 * margin() + fm.leading()) / fm.lineSpacing();
        for (int i = 0; i < lines.size() && lines.size() < spare; ++i) {
            if (fm.horizontalAdvance(lines[i]) <= room)
                continue;
            const QStringList words = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QString head;
            int taken = 0;
            for (; taken < words.size(); ++taken) {
                const QString longer = head.isEmpty() ? words[taken] : head + QLatin1Char(' ') + words[taken];
                if (!head.isEmpty() && fm.horizontalAdvance(longer) > room)
                    break;
                head = longer;
            }
            if (taken == words.size())
                continue;  // one word too long: cut below
            lines[i] = head;
            lines.insert(i + 1, words.mid(taken).join(QLatin1Char(' ')));
        }
    }
    for (QString& line : lines)
        line = fontMetrics().elidedText(line, Qt::ElideRight, room);
    return lines.join(QLatin1Char('\n'));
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

void NameAfterValue(QLabel* label, const QString& what)
{
    const QString value = label->text().simplified();
    const QString name = value.isEmpty() ? what : what + QStringLiteral(": ") + value;
    if (label->accessibleName() != name)
        label->setAccessibleName(name);
}

void ElidingLabel::UpdateToolTip()
{
    const QString tip = ShownText() == WholeText() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
}

}  // namespace zuvo::ui
