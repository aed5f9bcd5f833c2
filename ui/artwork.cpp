/*
 * Paints the program's icon and wizard pictures with QPainter, so no image files are loaded. The
 * shared pieces (scanner, chip, traces) are drawn in fractions of the size they are given and
 * restore the painter when done, which lets one routine serve a 16 pixel icon and a tall side
 * picture. Each picture routine makes a canvas for the wanted pixel ratio, fills its background
 * and then layers the pieces from back to front. PaintBitmap() picks the routine by picture
 * number, and both Bitmap() overloads go through it.
 */
#include "ui/artwork.h"

#include "ui/lazy_icon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace pellamar {
namespace {

// A calm blue palette.
const QColor kDeep(0x16, 0x3a, 0x5f);
const QColor kBlue(0x1f, 0x5f, 0x99);
const QColor kMid(0x3a, 0x86, 0xc8);
const QColor kLight(0xa9, 0xcf, 0xee);
const QColor kPale(0xe8, 0xf2, 0xfb);
const QColor kBeam(0x8f, 0xe3, 0xff);

// Works on its own copy of the colour, so the shared palette constants stay opaque.
QColor WithAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// A sheet-fed document scanner filling r (about 4:3): a paper sheet standing in the feeder, the
// body with its output slot, a scan beam and a status light.
void DrawScanner(QPainter& p, const QRectF& r, const QColor& body, const QColor& line) {
  const qreal w = r.width();
  const qreal h = r.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);

  // Paper in the feeder, leaning back.
  QPainterPath paper;
  // The foot of the paper reaches down to 0.46 of the height while the body starts at 0.40; the
  // body is drawn later and covers it, so the sheet seems to stand inside.
  paper.moveTo(r.left() + w * 0.26, r.top() + h * 0.46);
  paper.lineTo(r.left() + w * 0.34, r.top());
  paper.lineTo(r.left() + w * 0.78, r.top());
  paper.lineTo(r.left() + w * 0.74, r.top() + h * 0.46);
  paper.closeSubpath();
  // The floor of 1.0 keeps the outline visible in small icons: at 16 pixels w is 9.92, and 0.025
  // of that would be a line of about 0.25.
  p.setPen(QPen(line, qMax(1.0, w * 0.025)));
  p.setBrush(Qt::white);
  p.drawPath(paper);
  p.setPen(QPen(WithAlpha(line, 150), qMax(1.0, w * 0.02), Qt::SolidLine, Qt::RoundCap));
  for (int i = 1; i <= 3; ++i) {
    const qreal y = r.top() + h * (0.08 + 0.09 * i);
    // Text lines follow the lean of the paper. Its left edge moves by 0.08 w from top to foot and
    // its right edge by 0.04 w, so the lines move by the mean, 0.06 w, in proportion to their
    // depth. The first one, at 0.17 h, shifts by about 0.022 w.
    const qreal shift = (y - r.top()) / (h * 0.46) * w * 0.06;
    p.drawLine(QPointF(r.left() + w * 0.40 - shift, y), QPointF(r.left() + w * 0.68 - shift, y));
  }

  // Body.
  const QRectF bodyRect(r.left(), r.top() + h * 0.40, w, h * 0.60);
  QLinearGradient shade(bodyRect.topLeft(), bodyRect.bottomLeft());
  shade.setColorAt(0, body.lighter(112));
  shade.setColorAt(1, body.darker(108));
  p.setPen(QPen(line, qMax(1.0, w * 0.03)));
  p.setBrush(shade);
  p.drawRoundedRect(bodyRect, w * 0.09, w * 0.09);

  // Output slot and scan beam.
  const QRectF slot(bodyRect.left() + w * 0.14, bodyRect.top() + bodyRect.height() * 0.55,
                    w * 0.72, bodyRect.height() * 0.12);
  p.setPen(Qt::NoPen);
  p.setBrush(line);
  // A radius of half the height gives the slot fully round ends.
  p.drawRoundedRect(slot, slot.height() / 2, slot.height() / 2);
  p.setBrush(kBeam);
  p.drawRoundedRect(QRectF(bodyRect.left() + w * 0.14, bodyRect.top() + bodyRect.height() * 0.22,
                           w * 0.50, bodyRect.height() * 0.09),
                    w * 0.02, w * 0.02);

  // Status light.
  p.setBrush(QColor(0x5c, 0xd6, 0x8a));
  p.drawEllipse(QPointF(bodyRect.right() - w * 0.13, bodyRect.top() + bodyRect.height() * 0.27),
                w * 0.045, w * 0.045);
  p.restore();
}

// A chip of side `size` centred on c, with pins on all sides and a downward arrow: firmware going
// into the device.
void DrawChip(QPainter& p, const QPointF& c, qreal size, const QColor& fill, const QColor& ink) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal half = size / 2;
  // The core reaches 0.36 of size from the centre and the pins run from there out to 0.5, so the
  // chip with its pins fills the square of side size, apart from the width of the pen.
  const QRectF core(c.x() - half * 0.72, c.y() - half * 0.72, size * 0.72, size * 0.72);

  p.setPen(QPen(ink, qMax(1.0, size * 0.06), Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    const qreal offset = (i - 1) * size * 0.22;
    p.drawLine(QPointF(c.x() + offset, c.y() - half), QPointF(c.x() + offset, c.y() - half * 0.72));
    p.drawLine(QPointF(c.x() + offset, c.y() + half), QPointF(c.x() + offset, c.y() + half * 0.72));
    p.drawLine(QPointF(c.x() - half, c.y() + offset), QPointF(c.x() - half * 0.72, c.y() + offset));
    p.drawLine(QPointF(c.x() + half, c.y() + offset), QPointF(c.x() + half * 0.72, c.y() + offset));
  }
  p.setPen(QPen(ink, qMax(1.0, size * 0.05)));
  p.setBrush(fill);
  // Drawn after the pins so that it covers their rounded inner ends.
  p.drawRoundedRect(core, size * 0.1, size * 0.1);

  QPainterPath arrow;
  // The arrow is 2.2 a high and 1.8 a wide, that is 0.44 by 0.36 of size, which fits inside the
  // core of 0.72.
  const qreal a = size * 0.2;
  arrow.moveTo(c.x() - a * 0.35, c.y() - a * 1.1);
  arrow.lineTo(c.x() + a * 0.35, c.y() - a * 1.1);
  arrow.lineTo(c.x() + a * 0.35, c.y() + a * 0.05);
  arrow.lineTo(c.x() + a * 0.9, c.y() + a * 0.05);
  arrow.lineTo(c.x(), c.y() + a * 1.1);
  arrow.lineTo(c.x() - a * 0.9, c.y() + a * 0.05);
  arrow.lineTo(c.x() - a * 0.35, c.y() + a * 0.05);
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawPath(arrow);
  p.restore();
}

// Faint circuit traces: lines ending in small pads.
void DrawTraces(QPainter& p, const QRectF& r, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 1.5));
  p.setBrush(color);
  const qreal step = r.width() / 5;
  for (int i = 1; i < 5; ++i) {
    const qreal x = r.left() + step * i;
    // The factor i % 3 staggers the bends: for i = 1 to 4 they lie at 0.27, 0.44, 0.10 and 0.27 of
    // the height. Odd traces turn right and even ones left, by half a step. In the 165 x 450
    // watermark the first trace bends at y 121.5 and ends at 220.5.
    const qreal y0 = r.top() + r.height() * (0.1 + 0.17 * (i % 3));
    const qreal y1 = y0 + r.height() * 0.22;
    const qreal dx = (i % 2 ? 1 : -1) * step * 0.5;
    p.drawLine(QPointF(x, r.top()), QPointF(x, y0));
    p.drawLine(QPointF(x, y0), QPointF(x + dx, y0 + step * 0.5));
    p.drawLine(QPointF(x + dx, y0 + step * 0.5), QPointF(x + dx, y1));
    p.drawEllipse(QPointF(x + dx, y1), 3, 3);
  }
  p.restore();
}

// A picture of width x height device-independent pixels with ratio device pixels to each, painted
// in device-independent coordinates: crisp on a high-density screen.
QPixmap Canvas(int width, int height, qreal ratio) {
  // A new QPixmap has undefined contents, so a caller must paint every pixel or use Transparent().
  // Fractions are rounded: 50 at a ratio of 1.25 gives 63 device pixels.
  QPixmap pixmap(qRound(width * ratio), qRound(height * ratio));
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// For pictures that leave part of their area unpainted, such as the icon's rounded corners.
QPixmap Transparent(int width, int height, qreal ratio) {
  QPixmap pixmap = Canvas(width, height, ratio);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap PaintIcon(int size, qreal ratio = 1) {
  QPixmap pixmap = Transparent(size, size, ratio);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
  QLinearGradient background(tile.topLeft(), tile.bottomRight());
  background.setColorAt(0, kMid);
  background.setColorAt(1, kDeep);
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  p.drawRoundedRect(tile, s * 0.2, s * 0.2);

  DrawScanner(p, QRectF(s * 0.12, s * 0.16, s * 0.62, s * 0.50), kPale, kDeep);
  // Centre 0.72 plus radius 0.22 ends at 0.94, inside the tile's edge at 0.97. The badge has no
  // outline, because DrawScanner() restores the painter and the tile's NoPen still holds.
  const QPointF badge(s * 0.72, s * 0.72);
  p.setBrush(kDeep);
  p.drawEllipse(badge, s * 0.22, s * 0.22);
  DrawChip(p, badge, s * 0.30, kLight, kDeep);
  return pixmap;
}

QPixmap PaintWatermark(qreal ratio) {
  QPixmap pixmap = Canvas(165, 450, ratio);
  QPainter p(&pixmap);
  QLinearGradient background(0, 0, 0, 450);
  background.setColorAt(0, kDeep);
  background.setColorAt(1, kMid);
  p.fillRect(QRectF(0, 0, 165, 450), background);
  DrawTraces(p, QRectF(0, 0, 165, 450), WithAlpha(kLight, 60));

  // The parts follow each other downwards without touching: chip to about 137, dashes from 150 to
  // 205, arrowhead to 219, scanner from 230.
  DrawChip(p, QPointF(82, 110), 54, kLight, kDeep);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(WithAlpha(Qt::white, 200), 3, Qt::DashLine, Qt::RoundCap));
  p.drawLine(QPointF(82, 150), QPointF(82, 205));
  p.setPen(Qt::NoPen);
  p.setBrush(WithAlpha(Qt::white, 220));
  p.drawPolygon(QPolygonF({QPointF(72, 205), QPointF(92, 205), QPointF(82, 219)}));
  DrawScanner(p, QRectF(27, 230, 110, 90), kPale, kDeep);
  return pixmap;
}

QPixmap PaintHeader(qreal ratio) {
  QPixmap pixmap = Transparent(50, 50, ratio);
  QPainter p(&pixmap);
  // 46 pixels plus a margin of 2 on each side make the 50. The icon is painted at the same ratio,
  // so it is not scaled when drawn here.
  p.drawPixmap(2, 2, PaintIcon(46, ratio));
  return pixmap;
}

// A computer, a cable and the scanner, with the firmware chip on the way.
QPixmap PaintSidePicture(int height, qreal ratio) {
  QPixmap pixmap = Canvas(132, height, ratio);
  QPainter p(&pixmap);
  QLinearGradient background(0, 0, 0, height);
  background.setColorAt(0, kPale);
  background.setColorAt(1, Qt::white);
  p.fillRect(QRectF(0, 0, 132, height), background);
  p.setRenderHint(QPainter::Antialiasing);

  // Monitor.
  const QRectF screen(30, 12, 72, 50);
  p.setPen(QPen(kDeep, 2.5));
  p.setBrush(kBlue);
  p.drawRoundedRect(screen, 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(WithAlpha(kLight, 120));
  p.drawRoundedRect(screen.adjusted(6, 6, -6, -6), 3, 3);
  p.setBrush(kDeep);
  p.drawRect(QRectF(61, 62, 10, 9));
  p.drawRoundedRect(QRectF(46, 71, 40, 6), 3, 3);

  // Scanner at the foot; the cable runs from the computer into the back of its body.
  const QRectF scanner(20, height - 16 - 74, 92, 74);
  const QPointF plug(scanner.left() + scanner.width() * 0.9, scanner.top() + scanner.height() * 0.42);
  QPainterPath cable;
  cable.moveTo(66, 77);
  // The control points lie straight below the computer and straight above the plug, both halfway
  // down, so the cable leaves and arrives vertically.
  cable.cubicTo(66, 77 + (plug.y() - 77) * 0.5, plug.x(), plug.y() - (plug.y() - 77) * 0.5,
                plug.x(), plug.y());
  p.setPen(QPen(kMid, 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(cable);
  // Painted over the end of the cable, which stops just inside the body; the chip comes last, to
  // lie on top of the cable.
  DrawScanner(p, scanner, kPale, kDeep);
  DrawChip(p, cable.pointAtPercent(0.45), 30, kLight, kDeep);
  return pixmap;
}

QPixmap PaintBitmap(int id, qreal ratio) {
  switch (id) {
    case kIconProgram: return PaintIcon(128, ratio);
    case kBitmapWatermark: return PaintWatermark(ratio);
    case kBitmapHeader: return PaintHeader(ratio);
    case kBitmapSideSmall: return PaintSidePicture(230, ratio);
    case kBitmapSideLarge: return PaintSidePicture(300, ratio);
    default: return {};
  }
}

}  // namespace

// Each call makes a separate lazy icon. Copies of one returned icon share its painting, but two
// calls paint twice if both icons are used.
QIcon ProgramIcon() { return LazyIcon(&PaintedProgramIcon); }

QIcon PaintedProgramIcon() {
  QIcon icon;
  // Painted at ratio 1, so each pixmap has exactly the listed number of pixels and QIcon can
  // choose among them.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(PaintIcon(size));
  return icon;
}

QPixmap Bitmap(int id) {
  return PaintBitmap(id, qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0);
}

QPixmap Bitmap(int id, qreal devicePixelRatio) { return PaintBitmap(id, devicePixelRatio); }

}  // namespace pellamar
