// The simulator's UTF-8 to Windows-1252 conversion of config and state texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "sim/cp1252.h"

namespace {

TEST(SimUtf8ToCp1252, EachByteOfAMalformedSequenceBecomesAQuestionMark) {
  struct Row {
    const char* what;
    std::string utf8;
    std::string cp1252;
  };
  // Some literals are split, as in "a\x80" "b", because a hex escape would otherwise take the
  // following letter as another digit. In the last row E0 does not accept 80 as its second byte,
  // so both become question marks, and C3 A9 is then decoded normally.
  const Row rows[] = {
      {"ASCII", "Scan 1", "Scan 1"},
      {"two bytes", "caf\xC3\xA9", "caf\xE9"},
      {"three bytes", "\xE2\x82\xAC", "\x80"},
      {"C1 code point kept as its byte", "\xC2\x81", "\x81"},
      {"no Windows-1252 form", "\xE2\x88\x9E", "?"},
      {"four bytes, no Windows-1252 form", "\xF0\x9F\x98\x80", "?"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "?"},
      {"overlong two bytes", std::string("\xC0\x80", 2), "??"},
      {"overlong two bytes, highest", "\xC1\xBF", "??"},
      {"overlong three bytes", std::string("\xE0\x80\x80", 3), "???"},
      {"overlong three bytes, highest", "\xE0\x9F\xBF", "???"},
      {"overlong four bytes", std::string("\xF0\x80\x80\x80", 4), "????"},
      {"overlong four bytes, highest", "\xF0\x8F\xBF\xBF", "????"},
      {"first surrogate", "\xED\xA0\x80", "???"},
      {"last surrogate", "\xED\xBF\xBF", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"lead byte beyond F4", "\xF5\x80\x80\x80", "????"},
      {"stray continuation byte", "a\x80" "b", "a?b"},
      {"sequence cut by the end", "ab\xE2\x82", "ab??"},
      {"sequence cut by an ASCII byte", "\xE2\x82" "A\xC3\xA9", "??A\xE9"},
      {"decoding resumes after a bad byte", "\xE0\x80\xC3\xA9", "??\xE9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(qelsim::Utf8ToCp1252(row.utf8), row.cp1252);
  }
}

// The simulator keeps its own decoder but must read texts exactly as the tool does: every string of
// up to four bytes built from lead bytes and a set of bytes around the continuation range's edges.
TEST(SimUtf8ToCp1252, AgreesWithTheToolOnShortByteStrings) {
  // 8F/90 and 9F/A0 are the borders at which the second byte becomes valid or invalid after F0,
  // F4, E0 and ED.
  const std::vector<unsigned char> tails = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90,
                                            0x9F, 0xA0, 0xAC, 0xBF, 0xC0, 0xC3, 0xFF};
  std::vector<std::string> texts;
  // With 14 tails this makes 256 * (1 + 14 + 196 + 2744) = 756480 strings. They are built byte by
  // byte, so zero bytes stay part of the text.
  for (int lead = 0; lead < 256; ++lead) {
    const std::string one(1, static_cast<char>(lead));
    texts.push_back(one);
    for (unsigned char a : tails) {
      const std::string two = one + static_cast<char>(a);
      texts.push_back(two);
      for (unsigned char b : tails) {
        const std::string three = two + static_cast<char>(b);
        texts.push_back(three);
        for (unsigned char c : tails) texts.push_back(three + static_cast<char>(c));
      }
    }
  }
  size_t differences = 0;
  for (const std::string& text : texts) {
    const std::string expected = pellamar::Utf8ToCp1252(text);
    const std::string got = qelsim::Utf8ToCp1252(text);
    // Every mismatch is counted, but only the first five are printed, so a broken decoder does not
    // flood the output.
    if (got != expected && ++differences <= 5) {
      ADD_FAILURE() << "bytes " << testing::PrintToString(text) << ": " << testing::PrintToString(got)
                    << " instead of " << testing::PrintToString(expected);
    }
  }
  EXPECT_EQ(differences, 0u);
}

}  // namespace
