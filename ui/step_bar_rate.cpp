/*
 * Shows a transfer's rate as the bar's own format text, or hides the text when StepBarText returns
 * none.
 */
#include "ui/step_bar_rate.h"

#include <QProgressBar>

#include "engine/transfer_rate.h"

namespace pellamar {

void ShowStepBarRate(QProgressBar& bar, const std::string& rateText) {
  const std::string text = StepBarText(bar.value(), rateText);
  if (text.empty()) {
    bar.setTextVisible(false);
    bar.resetFormat();
    return;
  }
  // QProgressBar replaces only %p, %v and %m, so a percent sign before a space stays as written.
  bar.setFormat(QString::fromStdString(text));
  bar.setTextVisible(true);
}

}  // namespace pellamar
