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

}  // namespace
}  // namespace pellamar
