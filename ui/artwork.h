// The program's pictures, painted in code: the program icon and the wizard's bitmaps.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace pellamar {

// Picture numbers.
constexpr int kIconProgram = 128;
constexpr int kBitmapWatermark = 140;    // 165 x 450, left of the wizard's exterior pages
constexpr int kBitmapHeader = 141;       // 50 x 50, in the header band of interior pages
constexpr int kBitmapSideSmall = 142;    // 132 x 230, side picture of short wizard windows
constexpr int kBitmapSideLarge = 149;    // 132 x 300, side picture of tall wizard windows

// User-interface thread only (QPixmap). The program icon in every size, painted at its first use
// (see ui/lazy_icon.h), so a window set up with it does not wait for the painting.
QIcon ProgramIcon();
// The same, every size painted now.
QIcon PaintedProgramIcon();
// A null pixmap for a number that is not one of the bitmaps above (128 gives the icon at 128 px).
// Sizes are in device-independent pixels; the picture is painted for the densest screen.
QPixmap Bitmap(int id);
// The same painted with devicePixelRatio device pixels to each of its pixels.
QPixmap Bitmap(int id, qreal devicePixelRatio);

}  // namespace pellamar
