/*
 * Compares an icon that is painted on first use with the same icon painted directly, by sizes and
 * by pixels, and counts how often the painting function runs.
 */
#include "ui/lazy_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "ui/artwork.h"
#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

TEST(LazyIconTest, ShowsThePaintedIconAtEverySizeAndPaintsItOnce) {
  int paintings = 0;
  const QIcon lazy = LazyIcon([&] {
    ++paintings;
    return PaintedProgramIcon();
  });
  EXPECT_EQ(paintings, 0);
  const QIcon painted = PaintedProgramIcon();
  ASSERT_FALSE(lazy.isNull());
  EXPECT_EQ(lazy.availableSizes(), painted.availableSizes());
  for (const int size : {16, 32, 48, 256}) {
    const QImage expected = painted.pixmap(size, size).toImage();
    ASSERT_FALSE(expected.isNull()) << size;
    EXPECT_EQ(lazy.pixmap(size, size).toImage(), expected) << size;
  }
  // A copy (as QApplication keeps one) shows the same.
  const QIcon copy = lazy;
  EXPECT_EQ(copy.pixmap(24, 24).toImage(), painted.pixmap(24, 24).toImage());
  // Four sizes, the list of sizes and a copy share this one painting; the direct call for the
  // comparison icon does not pass through the counter.
  EXPECT_EQ(paintings, 1);
}

}  // namespace
}  // namespace pellamar
