/*
 * Checks how the one-letter command line is joined, parsed and applied to a DownloadEngine. Two
 * plain tests cover the text helpers. The parameterized test then sends each row of kCases through
 * ApplyCommandLine with a fresh profile and engine, and compares the options and part files the
 * engine holds afterwards. The profile has to be filled before the command line is applied,
 * because its "Download FW Parts" value decides whether ordinary parts are taken. The last test
 * calls ReadCommandLineParts directly to reach the limit on part files.
 */
#include "terminal/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/download_engine.h"
#include "platform/memory_profile.h"

namespace pellamar {
namespace {

TEST(JoinArgumentsTest, JoinsArgumentsAfterTheProgramNameWithSingleBlanks) {
  // Writable arrays rather than literals, because argv holds plain char pointers.
  char program[] = "pellamar", a[] = "-a", path[] = "/fw/my parts/a.qel", b[] = "b.qel";
  char* argv[] = {program, a, path, b, nullptr};
  EXPECT_EQ(JoinArguments(4, argv), "-a /fw/my parts/a.qel b.qel");
  // With a count of 1 there is only the program name, so the result is empty, without a stray
  // blank.
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(ParseOptionsTest, QuotesAreRemovedAnywhereAndAtMost1023CharactersTaken) {
  // The text holds three quotes, so they do not even pair up. Each one is dropped on its own and
  // the blank in the path stays.
  EXPECT_EQ(ParseOptions("-a \"C:\\my fw\\a\".qel\"").partArgument, "C:\\my fw\\a.qel");
  // If the opening quote used up a place in the limit, only 1022 of the letters would be left.
  EXPECT_EQ(ParseOptions("\"" + std::string(1100, 'x') + "\"").partArgument,
            std::string(1023, 'x'));
  // Quotes removed before counting; a two-byte character is never split.
  const std::string twoByte = "\xC3\xA9";
  std::string many;
  // Each round adds one quote and one two-byte character. Without the quotes that is 1100
  // characters in 2200 bytes; the expected 1023 characters take 2046 bytes, so a limit counted in
  // bytes would fail here.
  for (int i = 0; i < 1100; ++i) many += "\"" + twoByte;
  std::string expected;
  for (int i = 0; i < 1023; ++i) expected += twoByte;
  EXPECT_EQ(ParseOptions(many).partArgument, expected);
}

// One command line, the "Download FW Parts" value, and what the engine holds afterwards.
struct CommandLineCase {
  const char* name;
  std::string text;
  const char* downloadFwParts;  // null: not in the profile
  bool automatic;
  bool show;
  bool overwrite;
  std::vector<std::string> parts;
  // Can be true while parts is empty: "readme.txt" was read as an argument but gave no part.
  bool commandLineParts;
  bool flashImage;
  std::string build;
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// Only the profile's address is stored, so the profile has to outlive an engine built from the
// result. The tests declare it before the engine for that reason.
EngineEnvironment EnvironmentWith(MemoryProfile& profile) {
  EngineEnvironment environment;
  environment.profile = &profile;
  return environment;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, SetsOptionsAndPartFiles) {
  const CommandLineCase& c = GetParam();
  MemoryProfile profile;
  // A null value leaves the key unwritten, which keeps "no such key" apart from a stored value
  // such as "yes".
  if (c.downloadFwParts != nullptr) {
    profile.WriteString(kSectionRdVersion, kKeyDownloadFwParts, c.downloadFwParts);
  }
  DownloadEngine engine(EnvironmentWith(profile));

  ApplyCommandLine(engine, c.text);

  EXPECT_EQ(engine.automaticMode, c.automatic ? 1 : 0);
  EXPECT_EQ(engine.showWhileDownloading, c.show ? 1 : 0);
  EXPECT_EQ(engine.overwriteNewer, c.overwrite ? 1 : 0);
  EXPECT_EQ(engine.commandLineParts, c.commandLineParts ? 1 : 0);
  EXPECT_EQ(engine.flashImageMode, c.flashImage ? 1 : 0);
  EXPECT_EQ(engine.flashImageBuild, c.build);
  // A wrong count ends the test here, before the loop compares entries by index.
  ASSERT_EQ(engine.fwPartCount, static_cast<int32_t>(c.parts.size()));
  for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(engine.fwPartFiles[i], c.parts[i]) << i;
}

// In "-ad C:\fw\a.qel" only "a" is an option, so the part becomes "d C:\fw\a.qel". Both -o and -d
// switch the automatic mode on as well. A build is the last six characters before ".qel" without
// leading zeroes: "9012345.qel" gives "012345", then "12345". Exactly six characters are too few,
// so "flash-.qel" gives none. Rows with "flash-" in a part take their parts although the profile
// has no value.
const CommandLineCase kCases[] = {
    {"AutoAndOverwrite", "-a -o", "Yes", true, false, true, {}, false, false, ""},
    {"ShowWhileDownloading", "-d", nullptr, true, true, false, {}, false, false, ""},
    {"OtherLetterIgnored", "-x C:\\fw\\a.qel", "Yes", false, false, false, {"C:\\fw\\a.qel"},
     true, false, ""},
    {"OnlyFirstLetterIsAnOption", "-ad C:\\fw\\a.qel", "Yes", true, false, false,
     {"d C:\\fw\\a.qel"}, true, false, ""},
    {"LeadingBlanksSkipped", "   -o   a.qel", "Yes", true, false, true, {"a.qel"}, true, false,
     ""},
    {"TabIsNotABlank", "\t-a", "Yes", false, false, false, {}, true, false, ""},
    {"DashEndingTheText", "-a -", "Yes", true, false, false, {}, false, false, ""},
    {"LoneDash", "-", "Yes", false, false, false, {}, false, false, ""},
    {"QuotedFlashImageWithPartsDisabled", "\"C:\\my fw\\flash-001234.qel\"", nullptr, false,
     false, false, {"C:\\my fw\\flash-001234.qel"}, true, true, "1234"},
    {"TwoPartsSeparatedByBlank", "a.qel b.qel", "Yes", false, false, false, {"a.qel", "b.qel"},
     true, false, ""},
    {"QuotedPathsWithBlanks", "-a \"/my fw/a.qel\" \"/my fw/b.qel\"", "Yes", true, false, false,
     {"/my fw/a.qel", "/my fw/b.qel"}, true, false, ""},
    {"TextAfterLastPartIgnored", "a.qel notes.txt", "Yes", false, false, false, {"a.qel"}, true,
     false, ""},
    {"PartsNotEnabled", "C:\\fw\\a.qel", nullptr, false, false, false, {}, false, false, ""},
    {"LowerCaseYesDoesNotEnable", "C:\\fw\\a.qel", "yes", false, false, false, {}, false, false,
     ""},
    {"NoPartButCommandLinePartsSet", "readme.txt", "Yes", false, false, false, {}, true, false,
     ""},
    {"OnlyQuotesStillCountAsArgument", "-a \"\"", "Yes", true, false, false, {}, true, false, ""},
    {"SuffixAtVeryStartStops", ".qel a.qel", "Yes", false, false, false, {}, true, false, ""},
    {"BuildTakenFromFirstPartOnly", "a.qel /fw/flash-004711.qel", nullptr, false, false, false,
     {"a.qel", "/fw/flash-004711.qel"}, true, true, ""},
    {"BuildOfAllZeroesIsEmpty", "/fw/flash-000000.qel", nullptr, false, false, false,
     {"/fw/flash-000000.qel"}, true, true, ""},
    // The build needs more than six characters before ".qel"; "flash-" may come in a later part.
    {"SixCharactersBeforeTheSuffixGiveNoBuild", "123456.qel flash-7.qel", nullptr, false, false,
     false, {"123456.qel", "flash-7.qel"}, true, true, ""},
    {"SevenCharactersGiveTheLastSixWithoutLeadingZeroes", "9012345.qel flash-7.qel", nullptr,
     false, false, false, {"9012345.qel", "flash-7.qel"}, true, true, "12345"},
    {"BareFlashMarkerGivesNoBuild", "flash-.qel", nullptr, false, false, false, {"flash-.qel"},
     true, true, ""},
    {"BuildCountsCharactersNotBytes", "\xC3\xA9" "12345.qel flash-7.qel", nullptr, false, false,
     false, {"\xC3\xA9" "12345.qel", "flash-7.qel"}, true, true, ""},
    {"BuildKeepsAWholeTwoByteCharacter", "x\xC3\xA9" "01234.qel flash-7.qel", nullptr, false,
     false, false, {"x\xC3\xA9" "01234.qel", "flash-7.qel"}, true, true, "\xC3\xA9" "01234"},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadCommandLinePartsTest, TakesAtMostTwentyParts) {
  MemoryProfile profile;
  profile.WriteString(kSectionRdVersion, kKeyDownloadFwParts, "Yes");
  DownloadEngine engine(EnvironmentWith(profile));
  std::string argument;
  // Five names more than the limit, each followed by a blank, so the text also ends in one.
  for (int i = 1; i <= 25; ++i) argument += "part" + std::to_string(i) + ".qel ";

  ReadCommandLineParts(engine, argument);

  ASSERT_EQ(engine.fwPartCount, 20);
  EXPECT_EQ(engine.fwPartFiles[0], "part1.qel");
  // The first twenty are kept in their order; part21 to part25 are dropped without disturbing
  // them.
  EXPECT_EQ(engine.fwPartFiles[19], "part20.qel");
  EXPECT_EQ(engine.commandLineParts, 1);
}

}  // namespace
}  // namespace pellamar
