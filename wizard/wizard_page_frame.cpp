/*
 * Builds the surroundings of a wizard page and fixes the page's size from the font, so that it
 * grows with larger text. MakeWizardPageFrame picks the form by whether the page has a header
 * title. Both forms convert dialog units to pixels with DialogUnits, take off what margins and
 * watermark use, and make the page a child of the frame they return. The frame itself is a child
 * of the given parent.
 */
#include "wizard/wizard_page_frame.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/artwork.h"
#include "wizard/wizard_page.h"

namespace pellamar {
namespace {

constexpr int kPageWidthDlu = 370;
constexpr int kInteriorHeightDlu = 142;
constexpr int kExteriorHeightDlu = 190;
constexpr int kWatermarkWidth = 165;
constexpr int kHeaderPicture = 50;

// Dialog units of the widget's font: a quarter of the average width of the Latin letters across
// (measured on the letters, as the font's own average is too narrow for running text), an
// eighth of the character height down.
QSize DialogUnits(const QWidget* widget, int x, int y) {
  const QFontMetrics metrics(widget->font());
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The string has 52 letters, so this halves with rounding: 364 pixels give 14, then (14 + 1) / 2
  // = 7.
  const int average = (letters / 26 + 1) / 2;
  // Multiplied before dividing to lose less: with average 7 and height 16, 370 x 142 units become
  // 647 x 284 pixels.
  return {x * average / 4, y * metrics.height() / 8};
}

QWidget* InteriorFrame(WizardPage* page, QWidget* parent) {
  auto* frame = new QWidget(parent);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* band = new QWidget(frame);
  band->setObjectName(QStringLiteral("header"));
  // Without this the band would not paint the white of its palette.
  band->setAutoFillBackground(true);
  QPalette white = band->palette();
  white.setColor(QPalette::Window, Qt::white);
  // Set along with the white, so the title stays readable under a dark desktop palette.
  white.setColor(QPalette::WindowText, Qt::black);
  band->setPalette(white);
  auto* bandRow = new QHBoxLayout(band);
  bandRow->setContentsMargins(22, 8, 8, 8);
  auto* title = new QLabel(page->HeaderTitle(), band);
  title->setObjectName(QStringLiteral("headerTitle"));
  title->setWordWrap(true);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  bandRow->addWidget(title, 1, Qt::AlignVCenter);
  auto* picture = new QLabel(band);
  picture->setPixmap(Bitmap(kBitmapHeader));
  picture->setFixedSize(kHeaderPicture, kHeaderPicture);
  bandRow->addWidget(picture, 0, Qt::AlignVCenter);
  column->addWidget(band);

  auto* line = new QFrame(frame);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  column->addWidget(line);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(22, 10, 22, 6);
  page->setParent(frame);
  // 44 and 16 are the body's margins (22 + 22 and 10 + 6) and must change with them: 647 x 284
  // leaves the page 603 x 268.
  page->setFixedSize(DialogUnits(page, kPageWidthDlu, kInteriorHeightDlu) - QSize(44, 16));
  body->addWidget(page);
  column->addLayout(body);
  return frame;
}

QWidget* ExteriorFrame(WizardPage* page, QWidget* parent) {
  auto* frame = new QWidget(parent);
  frame->setAutoFillBackground(true);
  QPalette white = frame->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(white);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  const QSize size = DialogUnits(page, kPageWidthDlu, kExteriorHeightDlu);
  auto* watermark = new QLabel(frame);
  watermark->setObjectName(QStringLiteral("watermark"));
  watermark->setPixmap(Bitmap(kBitmapWatermark));
  watermark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  watermark->setFixedSize(kWatermarkWidth, size.height());
  row->addWidget(watermark);

  auto* body = new QVBoxLayout();
  body->setContentsMargins(16, 12, 16, 8);
  page->setParent(frame);
  // 32 and 20 are again the body's margins (16 + 16 and 12 + 8): 647 x 380 leaves 450 x 360 beside
  // the watermark.
  page->setFixedSize(size.width() - kWatermarkWidth - 32, size.height() - 20);
  body->addWidget(page);
  row->addLayout(body);
  return frame;
}

}  // namespace

QWidget* MakeWizardPageFrame(WizardPage* page, QWidget* parent) {
  return page->IsExterior() ? ExteriorFrame(page, parent) : InteriorFrame(page, parent);
}

}  // namespace pellamar
