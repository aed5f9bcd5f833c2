/*
 * Measures and paints labels whose tabs jump to a stop of their own, leaving text without a tab to
 * QLabel. AlignTabs finds the stop for a group and hands it to each label; sizeHint and paintEvent
 * then both use it, and must agree on it and on not wrapping, or the text would not fit its place.
 */
#include "wizard/tabbed_label.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace pellamar {
namespace {

constexpr int kGapCharacters = 2;  // room between the widest text and the column after it

bool HasTab(const QString& text) { return text.contains(QLatin1Char('\t')); }

}  // namespace

TabbedLabel::TabbedLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TabbedLabel::SetTabStop(qreal distance) {
  if (distance <= 0 || distance == tabStop_) return;
  tabStop_ = distance;
  // The size hint depends on the stop, so the layout has to ask again.
  updateGeometry();
  update();
}

QSize TabbedLabel::sizeHint() const {
  if (!HasTab(text())) return QLabel::sizeHint();
  QTextOption option;
  option.setTabStopDistance(tabStop_);
  option.setWrapMode(QTextOption::NoWrap);
  QTextLayout layout(text(), font());
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Far wider than any line here, so that naturalTextWidth gives the text's full extent.
  line.setLineWidth(1e6);
  layout.endLayout();
  const QMargins margins = contentsMargins();
  // Rounded up, as a width of 151.2 cut to 151 could clip the last character.
  return {static_cast<int>(std::ceil(line.naturalTextWidth())) + margins.left() + margins.right(),
          fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize TabbedLabel::minimumSizeHint() const {
  return HasTab(text()) ? sizeHint() : QLabel::minimumSizeHint();
}

void TabbedLabel::paintEvent(QPaintEvent* event) {
  if (!HasTab(text())) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 foregroundRole()));
  QTextOption option(alignment());
  option.setTabStopDistance(tabStop_);
  option.setWrapMode(QTextOption::NoWrap);
  painter.drawText(QRectF(contentsRect()), text(), option);
}

void AlignTabs(std::span<TabbedLabel* const> labels) {
  int widest = 0;
  for (const TabbedLabel* label : labels) {
    const qsizetype tab = label->text().indexOf(QLatin1Char('\t'));
    if (tab < 0) continue;
    widest = std::max(widest, label->fontMetrics().horizontalAdvance(label->text().left(tab)));
  }
  // No label has text before a tab, so their stops stay as they are.
  if (widest == 0) return;
  for (TabbedLabel* label : labels) {
    // With prefixes 50 and 60 pixels wide and an average character of 6, the stop is 60 + 2 * 6 =
    // 72 for both.
    label->SetTabStop(widest + kGapCharacters * label->fontMetrics().averageCharWidth());
  }
}

}  // namespace pellamar
