/*
 * Checks how the access code and the address ranges for writing a MAC address are read from the
 * profile, and how address and code are joined into the record the scanner receives.
 * ReadMacSettings falls back to defaults for absent keys, but refuses a key that is present and
 * malformed. Its error text names the key and section and must not reveal the access code.
 */
#include "service/mac_settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace pellamar {
namespace {

class MacSettingsTest : public EngineTest {
 protected:
  // Writes into the section the reader uses; the fixture's engine reads the same profile.
  void Set(const char* key, const std::string& value) {
    profile.WriteString(kSectionFactoryVersion, key, value);
  }
};

// Absent keys are no error, unlike the empty values in the malformed rows.
TEST_F(MacSettingsTest, DefaultsWhenTheProfileHasNone) {
  MacSettings settings;
  ASSERT_TRUE(ReadMacSettings(engine(), settings)) << engine().messageText;
  EXPECT_EQ(settings.accessCode, "QEL-MAC-ACCESS-CODE1");
  ASSERT_EQ(settings.ranges.size(), 1u);
  EXPECT_EQ(settings.ranges[0], (MacRange{"00", "1B", "2C"}));
}

TEST_F(MacSettingsTest, ProfileValuesAreTaken) {
  // Blanks of any number between the ranges; lower-case digits are kept in upper case, as the
  // address check compares them.
  Set(kKeyMacAccessCode, "0123456789abcdefghij");
  Set(kKeyMacAddressRanges, "  00-1B-2C \t00-50-c2 ");
  MacSettings settings;
  ASSERT_TRUE(ReadMacSettings(engine(), settings)) << engine().messageText;
  EXPECT_EQ(settings.accessCode, "0123456789abcdefghij");
  EXPECT_EQ(settings.ranges, (std::vector<MacRange>{{"00", "1B", "2C"}, {"00", "50", "C2"}}));
}

// The last two UTF-8 bytes, C3 A9, are one character and become the single byte E9, so the code is
// 20 bytes long when sent.
TEST_F(MacSettingsTest, AnAccessCodeOfTwentyWindows1252CharactersIsTaken) {
  // Twenty characters, 21 bytes in UTF-8: the length counts characters of the 8-bit form.
  Set(kKeyMacAccessCode, "QEL-MAC-ACCESS-CODE\xC3\xA9");
  MacSettings settings;
  EXPECT_TRUE(ReadMacSettings(engine(), settings)) << engine().messageText;
}

// A bad range is quoted in the message, and just that one: of "00-1B-2C 00-50-C" the text names
// "00-50-C". A bad code is described without being quoted.
TEST_F(MacSettingsTest, MalformedValuesNameTheKeyAndNeverTheCode) {
  struct Row {
    const char* key;
    std::string value;
    const char* saying;  // a part of the text that says what is wrong
  };
  const Row rows[] = {
      {kKeyMacAccessCode, "SECRET-CODE-19-CHAR", "exactly 20 characters"},
      {kKeyMacAccessCode, "SECRET-CODE-21-CHARS!", "exactly 20 characters"},
      {kKeyMacAccessCode, "", "exactly 20 characters"},
      // A snowman has no Windows-1252 form.
      {kKeyMacAccessCode, "SECRET-CODE-SNOWMAN\xE2\x98\x83", "Windows-1252"},
      {kKeyMacAddressRanges, "", "at least one range"},
      {kKeyMacAddressRanges, "   ", "at least one range"},
      {kKeyMacAddressRanges, "00-1B", "\"00-1B\""},
      {kKeyMacAddressRanges, "00-1B-2G", "\"00-1B-2G\""},
      {kKeyMacAddressRanges, "001B2C", "\"001B2C\""},
      {kKeyMacAddressRanges, "00:1B:2C", "\"00:1B:2C\""},
      {kKeyMacAddressRanges, "00-1B-2C,00-50-C2", "\"00-1B-2C,00-50-C2\""},
      {kKeyMacAddressRanges, "00-1B-2C 00-50-C", "\"00-50-C\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " = " + row.value);
    // Both keys go back to their defaults, so the value set next is the one that fails and not a
    // leftover of the row before.
    profile.Remove(kSectionFactoryVersion, kKeyMacAccessCode);
    profile.Remove(kSectionFactoryVersion, kKeyMacAddressRanges);
    Set(row.key, row.value);
    // A valid code beside a bad range list must not show either.
    if (std::string(row.key) == kKeyMacAddressRanges) Set(kKeyMacAccessCode, "TOP-SECRET-CODE-0020");
    engine().messageText.clear();
    MacSettings settings;
    settings.accessCode = "untouched";
    EXPECT_FALSE(ReadMacSettings(engine(), settings));
    const std::string& text = engine().messageText;
    EXPECT_NE(text.find(std::string("\"") + row.key + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("FACTORY-VERSION"), std::string::npos) << text;
    EXPECT_NE(text.find(row.saying), std::string::npos) << text;
    // The codes in these rows all contain SECRET, so one search covers each of them.
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    // On failure the caller's settings stay as they were, even when the code was valid and only
    // the ranges were bad.
    EXPECT_EQ(settings.accessCode, "untouched");
  }
}

// The record is 6 raw address bytes followed by the 20 code bytes, 26 in total, with no separator
// or terminator.
TEST(MacAddressRecordTest, AddressThenTheCodeAsEightBitText) {
  const MacAddressRecord record =
      BuildMacAddressRecord({0x00, 0x1B, 0x2C, 0xA0, 0x0B, 0xFF}, "QEL-MAC-ACCESS-CODE\xC3\xA9");
  // The explicit length 6 is needed because the address starts with a zero byte, at which a plain
  // C string would end.
  const std::string expected = std::string("\x00\x1B\x2C\xA0\x0B\xFF", 6) + "QEL-MAC-ACCESS-CODE\xE9";
  EXPECT_EQ(std::string(record.begin(), record.end()), expected);
}

}  // namespace
}  // namespace pellamar
