// Text lines whose tabs line up.
#include "wizard/tabbed_label.h"

#include <gtest/gtest.h>

#include <QTextLayout>
#include <array>
#include <vector>

#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

// Where the text after the first tab starts when the label draws its text.
qreal ColumnAfterTab(const TabbedLabel& label) {
  QTextOption option;
  option.setTabStopDistance(label.TabStop());
  QTextLayout layout(label.text(), label.font());
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Wide enough that no text here wraps, so the one line created holds the text on both sides of
  // the tab.
  line.setLineWidth(1e6);
  layout.endLayout();
  // The cursor position just behind the tab: in "i\tnarrow" the tab is at 1, so this is the left
  // edge of the "n" at 2.
  return line.cursorToX(label.text().indexOf(QLatin1Char('\t')) + 1);
}

TEST(TabbedLabelTest, TextsAfterTheTabsStartInOneColumnPastTheWidestTextBeforeThem) {
  const std::vector<std::vector<const char*>> groups = {
      {"    UPDATED\tUSB - scanner-1", "    FAILED\tUSB - scanner-2", "    UPDATED\tSCSI - x"},
      {"Selected Scanner:\tUSB - desk", "Current Firmware:\t12000", "Wizard Firmware:\t12500-main-3.22"},
      {"i\tnarrow", "WWWWWWWWWWWWWWWWWWWWWWWWWW\twide"},
  };
  for (const auto& texts : groups) {
    // New labels for each group, so no tab stop carries over; a group of two leaves the third
    // label out of the alignment.
    std::array<TabbedLabel, 3> labels;
    std::vector<TabbedLabel*> group;
    for (size_t i = 0; i < texts.size(); ++i) {
      labels[i].setText(QString::fromLatin1(texts[i]));
      group.push_back(&labels[i]);
    }
    AlignTabs(group);
    const qreal column = ColumnAfterTab(labels[0]);
    for (const TabbedLabel* label : group) {
      SCOPED_TRACE(label->text().toStdString());
      // A tab runs on to the next multiple of the stop distance. With a stop of 100, texts 10 and
      // 250 wide would continue at 100 and 300, so equal columns need a stop beyond the widest
      // text.
      EXPECT_EQ(ColumnAfterTab(*label), column);
      const QString before = label->text().section(QLatin1Char('\t'), 0, 0);
      EXPECT_GT(column, label->fontMetrics().horizontalAdvance(before));
      EXPECT_GE(label->sizeHint().width(),
                column + label->fontMetrics().horizontalAdvance(label->text().section(QLatin1Char('\t'), 1)));
      EXPECT_EQ(label->text().count(QLatin1Char('\t')), 1) << "the text keeps its tab";
    }
  }
}

}  // namespace
}  // namespace pellamar
