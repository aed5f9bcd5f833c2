#include "ui/artwork.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

TEST(ArtworkTest, EveryPictureHasItsSize) {
  struct Row {
    int id;
    QSize size;
  };
  const Row rows[] = {{128, {128, 128}}, {140, {165, 450}}, {141, {50, 50}},
                      {142, {132, 230}}, {149, {132, 300}}};
  QPixmap sheet(700, 470);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int x = 10;
  for (const Row& row : rows) {
    const QPixmap picture = Bitmap(row.id);
    EXPECT_EQ(picture.size(), row.size) << row.id;
    painter.drawPixmap(x, 10, picture);
    x += picture.width() + 10;
  }
  painter.end();
  EXPECT_TRUE(sheet.save(QStringLiteral("artwork.png")));

  EXPECT_TRUE(Bitmap(143).isNull());
  EXPECT_FALSE(ProgramIcon().pixmap(32, 32).isNull());
}

// On a screen of twice the density every picture keeps its size and gets twice the pixels,
// painted at that density rather than enlarged: some 2x2 block of pixels is not one colour.
TEST(ArtworkTest, PicturesArePaintedForTheScreensDensity) {
  for (int id : {128, 140, 141, 142, 149}) {
    SCOPED_TRACE(id);
    const QPixmap plain = Bitmap(id, 1.0);
    const QPixmap dense = Bitmap(id, 2.0);
    EXPECT_EQ(dense.deviceIndependentSize().toSize(), plain.size());
    ASSERT_EQ(dense.size(), plain.size() * 2);
    const QImage image = dense.toImage();
    bool finer = false;
    for (int y = 0; y + 1 < image.height() && !finer; y += 2) {
      for (int x = 0; x + 1 < image.width() && !finer; x += 2) {
        const QRgb corner = image.pixel(x, y);
        finer = image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner ||
                image.pixel(x + 1, y + 1) != corner;
      }
    }
    EXPECT_TRUE(finer) << "an enlarged picture";
  }
}

}  // namespace
}  // namespace pellamar
