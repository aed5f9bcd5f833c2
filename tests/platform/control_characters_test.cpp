/*
 * Runs a table of strings through ShowControlCharacters, which puts one question mark in place of
 * each control character (C0, DEL or C1) and leaves other bytes as they are.
 */
#include "platform/control_characters.h"

#include <string>

#include <gtest/gtest.h>

namespace pellamar {
namespace {

TEST(ControlCharacters, ShownAsQuestionMarks) {
  struct Row {
    const char* what;
    std::string text;
    std::string shown;
  };
  // A C1 code takes two bytes in UTF-8, 0xC2 and then 0x80 to 0x9F, yet gives one mark. 0xC2 0xA0
  // is just past that range and stays.
  const Row rows[] = {
      {"plain text, tabs and other scripts stay", "main.qel\t12500 \xC3\xA9\xE2\x82\xAC",
       "main.qel\t12500 \xC3\xA9\xE2\x82\xAC"},
      {"line ends of every kind: CR LF is two characters", "a\r\nb\rc\nd", "a??b?c?d"},
      {"the C0 codes at both ends, and DEL", std::string("\x00\x01", 2) + "x\x1F\x7F", "??x??"},
      {"an escape sequence", "\x1B[2J\x1B]0;title\x07", "?[2J?]0;title?"},
      {"C1 codes as UTF-8: one mark each", "\xC2\x80-\xC2\x81-\xC2\x9F", "?-?-?"},
      {"the characters next to C1 stay", "\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF"},
      {"a lone lead byte of C1 at the end is no control character", "x\xC2", "x\xC2"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ShowControlCharacters(row.text), row.shown);
  }
}

}  // namespace
}  // namespace pellamar
