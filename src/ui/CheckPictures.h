// The four 20 x 20 pictures of check and option cells, side by side in one
// 80 x 20 strip; white in the strip stands for transparent.
#pragma once

#include <QImage>

#include "ui/GridColors.h"

namespace zuvo::ui {

enum class CheckPicture { CheckOff = 0, CheckOn = 1, OptionOff = 2, OptionOn = 3 };

// The strip as drawn (opaque, white background).
QImage CheckPictureStrip(const MarkColors& colors);
// One picture with white made transparent, ready to draw; built once for
// each set of colours in a row.
const QImage& CheckPictureImage(CheckPicture which, const MarkColors& colors);

}  // namespace zuvo::ui
