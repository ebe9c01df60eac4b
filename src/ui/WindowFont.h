// The family the main window and its grids are drawn in.
#pragma once

#include <QStringList>

namespace zuvo::ui {

// Tahoma where it is installed, else DejaVu Sans. A family that is not
// installed is never asked for: the font database then works out stand-ins
// for it, which costs more at start-up than the rest of the window's fonts.
// Needs the application object.
QStringList WindowFamilies();

}  // namespace zuvo::ui
