#include "ui/AccessKeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace zuvo::ui {

namespace {

// The access key a text names ("&Open" -> 'o'); a null character for none.
QChar KeyOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;  // "&&" is a plain ampersand
    }
    return {};
}

// Where the key for text goes: first the starts of words, then any letter
// or digit, each not in used; -1 for none. A shortcut after a tab is not
// part of the label.
qsizetype KeyPlace(const QString& text, const QSet<QChar>& used)
{
    const qsizetype end = text.contains(QLatin1Char('\t')) ? text.indexOf(QLatin1Char('\t')) : text.size();
    auto free = [&](qsizetype i) { return text[i].isLetterOrNumber() && !used.contains(text[i].toLower()); };
    for (qsizetype i = 0; i < end; ++i)
        if ((i == 0 || text[i - 1].isSpace()) && free(i))
            return i;
    for (qsizetype i = 0; i < end; ++i)
        if (free(i))
            return i;
    return -1;
}

void GiveKeys(const QList<QAction*>& actions)
{
    QSet<QChar> used;
    for (const QAction* action : actions)
        if (const QChar key = KeyOf(action->text()); !key.isNull())
            used.insert(key);
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu())
            GiveAccessKeys(sub);
        const QString text = action->text();
        if (action->isSeparator() || text.isEmpty() || !KeyOf(text).isNull())
            continue;
        const qsizetype place = KeyPlace(text, used);
        if (place < 0)
            continue;
        used.insert(text[place].toLower());
        action->setText(QString(text).insert(place, QLatin1Char('&')));
    }
}

}  // namespace

QString WithAccessKey(const QString& text, QChar key)
{
    if (!KeyOf(text).isNull())
        return text;
    const QChar wanted = key.toLower();
    qsizetype place = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].toLower() != wanted)
            continue;
        if (i == 0 || text[i - 1].isSpace()) {
            place = i;
            break;
        }
        if (place < 0)
            place = i;
    }
    return place < 0 ? text : QString(text).insert(place, QLatin1Char('&'));
}

void GiveAccessKeys(QMenuBar* bar)
{
    GiveKeys(bar->actions());
}

void GiveAccessKeys(QMenu* menu)
{
    GiveKeys(menu->actions());
}

}  // namespace zuvo::ui
