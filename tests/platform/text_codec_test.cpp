/*
 * Checks the conversion between Windows-1252 and UTF-8 in both directions, and the reading of
 * fixed-width record fields as text. Going to UTF-8 loses nothing, while going back puts a
 * question mark for what has no byte of its own. FieldText takes the bytes up to the first zero or
 * the field end and converts them in the same way.
 */
#include "platform/text_codec.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace pellamar {
namespace {

TEST(TextCodecTest, Cp1252ToUtf8) {
  struct Row {
    std::string cp1252;
    std::string utf8;
  };
  const Row rows[] = {
      {"Scanner 12", "Scanner 12"},
      {"\x80", "\u20AC"},          // euro sign
      {"\x8A\x9A", "\u0160\u0161"},  // S and s with caron
      {"\x93x\x94", "\u201Cx\u201D"},
      {"\x99", "\u2122"},
      {"\x9F", "\u0178"},
      {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},  // undefined: C1 code points
      {"\xA0\xE9\xFF", "\u00A0\u00E9\u00FF"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Row& row : rows) EXPECT_EQ(Cp1252ToUtf8(row.cp1252), row.utf8) << row.utf8;
}

TEST(TextCodecTest, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  // Holds only because the five undefined bytes, such as 0x81, become code points of the same
  // number and are turned back from there.
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(TextCodecTest, Utf8ToCp1252ReplacesWhatItCannotEncode) {
  struct Row {
    const char* name;
    std::string utf8;
    std::string cp1252;
  };
  const Row rows[] = {
      {"ascii", "QS-4100", "QS-4100"},
      {"latin-1 and euro", "\u00C4\u20AC", "\xC4\x80"},
      {"no cp1252 form", "\u65E5x", "?x"},
      {"C1 with a cp1252 byte of its own", "\u0080", "?"},
      {"four-byte sequence", "\U0001F600", "?"},
      {"stray continuation byte", "\x80" "a", "?a"},
      {"invalid lead byte", "\xFF" "a", "?a"},
      {"truncated at the end", "a\xE2\x82", "a??"},
      {"overlong", "\xC0\xAF", "??"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
  };
  for (const Row& row : rows) EXPECT_EQ(Utf8ToCp1252(row.utf8), row.cp1252) << row.name;
}

TEST(TextCodecTest, FieldTextStopsAtZeroAndAtTheFieldEnd) {
  struct Row {
    const char* name;
    std::string field;
    std::string expected;
  };
  const Row rows[] = {
      {"zero-filled", std::string("ZELMAR\0\0", 8), "ZELMAR"},
      {"zero first", std::string("\0ABC", 4), ""},
      {"full width", "ZQ4100000017", "ZQ4100000017"},
      {"8-bit text", "Caf\xE9", "Caf\u00E9"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    // The field is the whole allocation, so reading past it is caught by the sanitizers.
    auto field = std::make_unique<uint8_t[]>(row.field.size());
    std::memcpy(field.get(), row.field.data(), row.field.size());
    EXPECT_EQ(FieldText(field.get(), row.field.size()), row.expected) << row.name;
  }

  const uint8_t record[] = {'A', 'B', 'C', 'D', 'E', 0};
  EXPECT_EQ(FieldText(record, 3), "ABC");  // the rest of the record is not part of the field
  // A null field reads as empty even when its size is not zero.
  EXPECT_EQ(FieldText(nullptr, 4), "");
}

}  // namespace
}  // namespace pellamar
