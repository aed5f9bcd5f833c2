#include "terminal/terminal_report.h"

#include <algorithm>
#include <ostream>

#include "platform/control_characters.h"
#include "platform/utf8.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace pellamar {
namespace {

constexpr size_t kDefaultColumns = 80;
constexpr size_t kNarrowestColumns = 20;
constexpr int kBarCells = 10;
constexpr const char* kEllipsis = "...";

int Clamp(int percent) { return std::clamp(percent, 0, 100); }

// CR LF and lone CR become LF; the group always ends with one line end. Every other control
// character but the tab (C0, DEL and the UTF-8 forms of C1) becomes '?': texts carry names and
// values from scanners and files, and none of them may reach the terminal as a command.
std::string LineGroup(const std::string& text) {
  std::string lines;
  lines.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      lines += '\n';
    } else if (const size_t control = ControlCharacterSize(text, i); control != 0) {
      lines += '?';
      i += control - 1;
    } else {
      lines += text[i];
    }
  }
  if (lines.empty() || lines.back() != '\n') lines += '\n';
  return lines;
}

std::string Bar(const char* name, int percent) {
  const int filled = percent * kBarCells / 100;
  std::string text = std::string(name) + " [" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(kBarCells - filled), '.') + "] ";
  const std::string number = std::to_string(percent) + "%";
  return text + std::string(4 - number.size(), ' ') + number;
}

// The last characters of text that fit `room`, led by "..." when something was cut.
std::string FitFromEnd(const std::string& text, size_t room) {
  const size_t count = Utf8CharacterCount(text);
  if (count <= room) return text;
  const size_t ellipsis = std::char_traits<char>::length(kEllipsis);
  if (room <= ellipsis) return std::string(LastUtf8Characters(text, room));
  return kEllipsis + std::string(LastUtf8Characters(text, room - ellipsis));
}

}  // namespace

std::string ProgressLineText(int step, int overall, const std::string& file, size_t columns,
                             const std::string& rate) {
  // The bars and the rate are plain ASCII: one byte per column.
  std::string line = Bar("step", Clamp(step)) + "  " + Bar("overall", Clamp(overall));
  const size_t width = std::max(columns, kNarrowestColumns) - 1;
  if (!rate.empty() && line.size() + 2 + rate.size() <= width) line += "  " + rate;
  if (line.size() >= width) {
    line.resize(width);
  } else if (!file.empty() && line.size() + 2 < width) {
    line += "  " + FitFromEnd(file, width - line.size() - 2);
  }
  return line;
}

TerminalReport::TerminalReport(std::ostream& out, std::ostream& err, bool progressLine)
    : TerminalReport(out, err, progressLine,
                     progressLine ? StandardErrorColumns() : kDefaultColumns) {}

TerminalReport::TerminalReport(std::ostream& out, std::ostream& err, bool progressLine,
                               size_t columns)
    : out_(out), err_(err), progressLine_(progressLine), columns_(columns) {}

void TerminalReport::Message(const std::string& text) {
  const bool redraw = lineShown_;
  Erase();
  out_ << LineGroup(text) << std::flush;
  // The line stays below the messages while the run goes on.
  if (redraw) Draw();
}

void TerminalReport::Warning(const std::string& text) {
  const bool redraw = lineShown_;
  Erase();
  err_ << "pellamar: " << text << "\n" << std::flush;
  if (redraw) Draw();
}

void TerminalReport::Progress(int step, int overall, const std::string& file,
                              const std::string& rate) {
  step = Clamp(step);
  overall = Clamp(overall);
  if (lineShown_ && step == step_ && overall == overall_ && file == file_ && rate == rate_) return;
  step_ = step;
  overall_ = overall;
  file_ = file;
  rate_ = rate;
  if (!progressLine_ || finished_) return;
  // Both bars empty and no file: nothing runs, so nothing is shown.
  if (step == 0 && overall == 0 && file.empty()) {
    Erase();
    return;
  }
  Draw();
}

void TerminalReport::Finish() {
  Erase();
  finished_ = true;
}

void TerminalReport::Draw() {
  const std::string line = ProgressLineText(step_, overall_, file_, columns_, rate_);
  const size_t width = Utf8CharacterCount(line);
  // Blanks over what is left of a longer line drawn before.
  const size_t blanks = lineShown_ && shownWidth_ > width ? shownWidth_ - width : 0;
  err_ << '\r' << line << std::string(blanks, ' ') << std::flush;
  shownWidth_ = width + blanks;
  lineShown_ = true;
}

void TerminalReport::Erase() {
  if (!lineShown_) return;
  err_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
  lineShown_ = false;
  shownWidth_ = 0;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

size_t StandardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace pellamar
