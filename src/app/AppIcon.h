// The program's icon, drawn at the sizes window managers ask for.
#pragma once

#include <QIcon>

namespace zuvo::app {

QIcon MakeAppIcon();

}  // namespace zuvo::app
