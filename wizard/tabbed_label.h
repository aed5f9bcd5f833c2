// A text line whose tabs line up with those of its neighbours.
#pragma once

#include <QLabel>
#include <span>

namespace pellamar {

// A plain-text label that expands tabs to its own tab stop distance (a plain QLabel puts them
// at fixed stops, so "FAILED" and "UPDATED" lines would not line up). The text keeps its tabs.
// User-interface thread.
class TabbedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TabbedLabel(QWidget* parent = nullptr);

  void SetTabStop(qreal distance);
  qreal TabStop() const { return tabStop_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal tabStop_ = 80;
};

// Gives the labels one tab stop just past the widest text before a tab among them, so that what
// follows the tabs starts in one column.
void AlignTabs(std::span<TabbedLabel* const> labels);

}  // namespace pellamar
