/*
 * Checks the text TerminalReport writes for messages and progress, and the layout ProgressLineText
 * gives the progress line. Tests without a terminal compare the exact bytes of two separate
 * streams. The shared terminal tests pass one stream as both outputs and replay its bytes through
 * Screen, so they compare what a user sees. Their expected lines come from ProgressLineText
 * itself, whose layout the ProgressLineTest cases pin with literal text.
 */
#include "terminal/terminal_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pellamar {
namespace {

// What a terminal shows after the given bytes: LF starts a new line, CR returns to its start and
// later characters overwrite earlier ones. Trailing blanks are dropped from every line.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (const char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else {
      std::string& line = lines.back();
      // The column never passes the end of the line, so this adds at most one place. After
      // "abc\rx" the x overwrites the a and the line reads "xbc". Escape sequences are not
      // interpreted: one used for erasing would show up as text.
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  // On a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
  // erased.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TerminalReportTest, EachMessageIsOneGroupOfLinesOnStandardOutput) {
  struct Row {
    const char* text;
    const char* written;
  };
  // CR LF counts as one line end and a lone CR or LF as one each, so "\r\r\n" makes two and leaves
  // a blank line. A final line end is not doubled, yet the empty text still writes one.
  const Row rows[] = {
      {"Open device ...", "Open device ...\n"},
      {"Download cancelled!\r\nReboot completed successfully.",
       "Download cancelled!\nReboot completed successfully.\n"},
      {"first\rsecond", "first\nsecond\n"},
      {"ends with its line end\r\n", "ends with its line end\n"},
      {"blank line\r\n\r\nbetween", "blank line\n\nbetween\n"},
      {"CR before CR LF\r\r\nnext", "CR before CR LF\n\nnext\n"},
      {"plain LF\nstays", "plain LF\nstays\n"},
      {"", "\n"},
  };
  for (const Row& row : rows) {
    std::ostringstream out, err;
    TerminalReport report(out, err, false);
    report.Message(row.text);
    EXPECT_EQ(out.str(), row.written) << row.text;
    EXPECT_EQ(err.str(), "") << row.text;
  }
}

TEST(TerminalReportTest, WithoutATerminalStandardOutputHoldsOnlyTheMessagesInOrder) {
  std::ostringstream out, err;
  TerminalReport report(out, err, false);
  report.Message("Searching for scanners ...");
  report.Progress(40, 20, "");
  report.Message("Open device ...");
  report.Progress(55, 30, "/pkg/main.qel");
  report.Message("Downloading file: /pkg/main.qel");
  report.Finish();
  EXPECT_EQ(out.str(),
            "Searching for scanners ...\nOpen device ...\nDownloading file: /pkg/main.qel\n");
  EXPECT_EQ(err.str(), "");
}

// Standard output and standard error on one terminal, as a user sees them.
class SharedTerminalTest : public ::testing::Test {
 protected:
  Lines Shown() const { return Screen(terminal_.str()); }

  std::ostringstream terminal_;
  // Declared after terminal_, because members are built in this order and the report takes the
  // stream for both outputs.
  TerminalReport report_{terminal_, terminal_, true, 80};
};

TEST_F(SharedTerminalTest, TheProgressLineStaysBelowTheMessagesAndGoesAtTheEnd) {
  const std::string line = ProgressLineText(50, 25, "/pkg/main.qel", 80);
  report_.Message("Open device ...");
  report_.Progress(50, 25, "/pkg/main.qel");
  EXPECT_EQ(Shown(), (Lines{"Open device ...", line}));

  // The line is erased before the message, which therefore stands alone on its line.
  report_.Message("Rebooting...");
  EXPECT_EQ(Shown(), (Lines{"Open device ...", "Rebooting...", line}));

  report_.Finish();
  // The erased line leaves only blanks after the last line end, which Screen returns as "".
  EXPECT_EQ(Shown(), (Lines{"Open device ...", "Rebooting...", ""}));
  report_.Progress(60, 30, "/pkg/main.qel");
  EXPECT_EQ(Shown(), (Lines{"Open device ...", "Rebooting...", ""})) << "not drawn after Finish";
  report_.Message("Download completed successfully.");
  EXPECT_EQ(Shown(),
            (Lines{"Open device ...", "Rebooting...", "Download completed successfully.", ""}));
}

TEST_F(SharedTerminalTest, RedrawsOnlyOnAChangeAndClearsWhatALongerLineLeft) {
  report_.Progress(10, 5, "/a/rather/long/folder/name/main.qel");
  // Byte counts are compared, since drawing the same line again would look the same in Shown().
  const size_t afterFirst = terminal_.str().size();
  report_.Progress(10, 5, "/a/rather/long/folder/name/main.qel");
  EXPECT_EQ(terminal_.str().size(), afterFirst) << "the same values drew again";

  report_.Progress(10, 5, "x.qel");
  EXPECT_EQ(Shown(), (Lines{ProgressLineText(10, 5, "x.qel", 80)}));
  report_.Progress(11, 5, "x.qel");
  EXPECT_EQ(Shown(), (Lines{ProgressLineText(11, 5, "x.qel", 80)}));

  // Both bars empty and no file: the line goes.
  report_.Progress(0, 0, "");
  EXPECT_EQ(Shown(), (Lines{""}));
  report_.Progress(0, 0, "");
  report_.Message("Searching for scanners ...");
  EXPECT_EQ(Shown(), (Lines{"Searching for scanners ...", ""}));
}

TEST(ProgressLineTest, ShowsBothBarsAndTheFileWithinTheWidth) {
  // Each bar has ten places and rounds down, so 45% fills four. Values outside 0 to 100 are
  // clamped: -3 shows as 0% and 250 as 100%.
  EXPECT_EQ(ProgressLineText(45, 100, "main.qel", 80),
            "step [####......]  45%  overall [##########] 100%  main.qel");
  EXPECT_EQ(ProgressLineText(-3, 250, "", 80),
            "step [..........]   0%  overall [##########] 100%");

  // Longer texts are cut to the terminal's width less one column, the file name at its start.
  struct Row {
    const char* name;
    std::string file;
    size_t columns;
    std::string line;
  };
  // These bars take 49 columns. At 70 columns the line may hold 69, which leaves 18 after two
  // blanks: "..." and the last 15 characters of the path. At 62 it leaves 10, counted in
  // characters and not bytes. At 52 nothing is left, so the blanks go too.
  const std::string bars = "step [#####.....]  50%  overall [##........]  20%";
  const Row rows[] = {
      {"fits", "/pkg/main.qel", 80, bars + "  /pkg/main.qel"},
      {"long path cut at its start", "/srv/firmware/packages/12500/main.qel", 70,
       bars + "  .../12500/main.qel"},
      {"two-byte characters kept whole",
       "/gr\xC3\xB6\xC3\x9F" "e/\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9.qel", 62,
       bars + "  ...\xC3\xA9t\xC3\xA9.qel"},
      {"no room for the file", "main.qel", 52, bars},
      {"narrower than the bars", "main.qel", 30, bars.substr(0, 29)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ProgressLineText(50, 20, row.file, row.columns), row.line) << row.name;
  }
}

TEST(ProgressLineTest, TheRateFollowsTheBarsWhenItFitsWhole) {
  const std::string bars = "step [######....]  63%  overall [..........]   9%";
  // The rate has 20 characters, so bars, two blanks and rate take 71 columns and need a terminal
  // of 72. At 85 the file gets 84 - 71 - 2 = 11 columns, just enough for "...main.qel".
  const std::string rate = "4.1 MB/s - 0:42 left";
  struct Row {
    const char* name;
    std::string file;
    size_t columns;
    std::string line;
  };
  const Row rows[] = {
      {"rate and file", "/pkg/main.qel", 100, bars + "  " + rate + "  /pkg/main.qel"},
      {"file cut after the rate", "/pkg/main.qel", 85, bars + "  " + rate + "  ...main.qel"},
      {"rate alone", "", 80, bars + "  " + rate},
      // One column short of the rate: the file takes the room instead.
      {"no room for the whole rate", "/pkg/main.qel", 71, bars + "  /pkg/main.qel"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ProgressLineText(63, 9, row.file, row.columns, rate), row.line) << row.name;
  }
}

TEST_F(SharedTerminalTest, ARateChangeAloneRedrawsTheLine) {
  report_.Progress(63, 9, "main.qel", "4.1 MB/s - 0:42 left");
  report_.Progress(63, 9, "main.qel", "4.0 MB/s - 0:41 left");
  EXPECT_EQ(Shown(), (Lines{ProgressLineText(63, 9, "main.qel", 80, "4.0 MB/s - 0:41 left")}));
  // The overall bar is not at 0, so the line stays although the step bar is empty, and the old
  // rate must be overwritten.
  report_.Progress(0, 15, "main.qel");
  EXPECT_EQ(Shown(), (Lines{ProgressLineText(0, 15, "main.qel", 80)}));
}

}  // namespace
}  // namespace pellamar
