// Texts of an automatic run that carry control characters from a scanner or a file: none reaches
// the terminal as a command.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "terminal/terminal_report.h"

namespace pellamar {
namespace {

TEST(TerminalReportControlsTest, ControlCharactersBecomeQuestionMarks) {
  struct Row {
    const char* name;
    std::string text;
    std::string written;
  };
  const Row rows[] = {
      {"escape sequence and bell in a part name", "File not found (main\x1b[2J\x07.qel)!",
       "File not found (main?[2J?.qel)!\n"},
      {"NUL, backspace and DEL", std::string("a\0b\bc\x7f", 6), "a?b?c?\n"},
      // U+009D (operating system command) and U+009B (control sequence introducer) in UTF-8.
      {"C1 controls", "x\xc2\x9d" "0;title\xc2\x9b" "2J", "x?0;title?2J\n"},
      {"line ends and tabs are kept", "Scanner has build :\t12000\r\nBuild to download :\t12500",
       "Scanner has build :\t12000\nBuild to download :\t12500\n"},
      {"other non-ASCII characters are kept", "Pr\xc3\xbc" "fung \xc2\xa0\xe2\x82\xac",
       "Pr\xc3\xbc" "fung \xc2\xa0\xe2\x82\xac\n"},
      {"a lead byte 0xC2 at the very end", "end\xc2", "end\xc2\n"},
  };
  for (const Row& row : rows) {
    std::ostringstream out, err;
    TerminalReport report(out, err, false, 80);
    report.Message(row.text);
    EXPECT_EQ(out.str(), row.written) << row.name;
    EXPECT_EQ(err.str(), "") << row.name;
  }
}

}  // namespace
}  // namespace pellamar
