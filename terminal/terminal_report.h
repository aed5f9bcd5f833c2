// What an automatic run shows in a terminal: the message area's texts on standard output, and the
// two progress bars as one updating line on standard error when that is a terminal.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace pellamar {

// User-interface thread only. The streams must outlive the object.
class TerminalReport {
 public:
  // progressLine: draw the progress line (standard error is a terminal). The line is kept within
  // the width of the terminal on standard error (80 columns when that cannot be told).
  TerminalReport(std::ostream& out, std::ostream& err, bool progressLine);
  // The same with the terminal's width given, in columns.
  TerminalReport(std::ostream& out, std::ostream& err, bool progressLine, size_t columns);

  // A text as the message area shows it (CR LF and lone CR as line ends); written to out as one
  // group of lines, after erasing a progress line that stands on err.
  void Message(const std::string& text);
  // A warning for the person at the terminal: "pellamar: " and the text on err, one line.
  void Warning(const std::string& text);
  // The step and overall bars (0 to 100), the file being transferred and its rate and time left
  // ("4.1 MB/s - 0:42 left"; either may be empty); redraws the progress line when it is on and
  // something changed.
  void Progress(int step, int overall, const std::string& file, const std::string& rate = {});
  // Erases the progress line (at the end of the run); it is not drawn again afterwards, while
  // messages are still written.
  void Finish();

 private:
  void Draw();
  void Erase();

  std::ostream& out_;
  std::ostream& err_;
  bool progressLine_;
  bool lineShown_ = false;
  bool finished_ = false;
  int step_ = -1;
  int overall_ = -1;
  std::string file_;
  std::string rate_;
  size_t columns_ = 80;
  size_t shownWidth_ = 0;  // characters of the line on err
};

// True when standard error is a terminal: the progress line belongs there.
bool StandardErrorIsTerminal();

// Columns of the terminal on standard error; 80 when it has none or does not tell.
size_t StandardErrorColumns();

// The progress line for the given bars, rate text and file, at most `columns` - 1 characters wide
// (the last column stays free so that the terminal never wraps the line). The rate follows the
// bars when it fits whole; a file name too long for the room left is shortened at its start.
std::string ProgressLineText(int step, int overall, const std::string& file, size_t columns,
                             const std::string& rate = {});

}  // namespace pellamar
