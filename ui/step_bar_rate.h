// The rate and time left of a file transfer as the text of a step progress bar.
#pragma once

#include <string>

class QProgressBar;

namespace pellamar {

// User-interface thread, after the bar's value was set. With a rate text (the engine's
// transferMeter.Text(), read while handling the worker's progress message) the bar shows
// "63 % - 4.1 MB/s - 0:42 left" over itself; with an empty one it shows no text.
void ShowStepBarRate(QProgressBar& bar, const std::string& rateText);

}  // namespace pellamar
