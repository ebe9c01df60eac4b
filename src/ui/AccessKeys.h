// Access keys (the underlined letter reached with Alt) for texts made
// elsewhere and for menus filled by several parts of the program.
#pragma once

#include <QString>

class QMenuBar;
class QMenu;

namespace zuvo::ui {

// text with its access key on the first key letter that starts a word, else
// on the first key letter at all; text as it is when it has one already or
// holds no such letter.
QString WithAccessKey(const QString& text, QChar key);

// Gives every item of every menu (and submenu) of bar that has no access key
// one: the first letter of a word, else any letter, that no other item of
// its menu uses. Items that name their own key keep it.
void GiveAccessKeys(QMenuBar* bar);
void GiveAccessKeys(QMenu* menu);

}  // namespace zuvo::ui
