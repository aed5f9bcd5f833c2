/*
 * Checks ReadLongOptions, which takes the options with two dashes out of the arguments and leaves
 * the rest for the one-letter parser. Read turns a list of strings into an argument array for it.
 * Rows of good command lines compare the resulting fields, while rows of bad ones compare only the
 * message. The last test passes the rest on through JoinArguments and ParseOptions to show that
 * the two stages fit together.
 */
#include "terminal/long_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/command_line.h"

namespace pellamar {
namespace {

// Taken by value so that the strings are writable and stay alive for the whole call; argv only
// points into them.
LongOptions Read(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string program = "pellamar";
  argv.push_back(program.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The closing null is not part of the count: two arguments make four entries and a count of 3.
  return ReadLongOptions(static_cast<int>(argv.size()) - 1, argv.data());
}

struct GoodCase {
  const char* name;
  std::vector<std::string> arguments;
  bool help, version, list, json;
  // Without a value the option was not given, which differs from an empty text.
  std::optional<std::string> package;
  std::optional<std::string> scanner;
  std::vector<std::string> rest;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class LongOptionsTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(LongOptionsTest, TakesTheLongOptionsOutAndLeavesTheRest) {
  const GoodCase& c = GetParam();
  const LongOptions options = Read(c.arguments);
  // Good rows must give no message at all. "--help --json" is among them, although "--json" alone
  // is an error.
  EXPECT_EQ(options.error, "");
  EXPECT_EQ(options.help, c.help);
  EXPECT_EQ(options.version, c.version);
  EXPECT_EQ(options.list, c.list);
  EXPECT_EQ(options.json, c.json);
  EXPECT_EQ(options.package, c.package);
  EXPECT_EQ(options.scanner, c.scanner);
  EXPECT_EQ(options.rest, c.rest);
}

// A value may follow as its own argument or after an equals sign: "--scanner ZQ4100000017 -a"
// takes the key and leaves "-a" in the rest. A bare "--" is dropped itself, and what follows it
// goes to the rest unread, so "--weird.qel" can be a part file. Empty braces for package and
// scanner mean that no value was given.
const GoodCase kGoodCases[] = {
    {"Nothing", {}, false, false, false, false, {}, {}, {}},
    {"OneLetterOptionsAndPartsUntouched", {"-a", "-x", "/fw/my parts/a.qel"}, false, false, false,
     false, {}, {}, {"-a", "-x", "/fw/my parts/a.qel"}},
    {"Help", {"--help"}, true, false, false, false, {}, {}, {}},
    {"HelpWinsOverABadCombination", {"--help", "--json"}, true, false, false, true, {}, {}, {}},
    {"Version", {"--version", "-a"}, false, true, false, false, {}, {}, {"-a"}},
    {"ListJsonPackage", {"--list", "--json", "--package", "/pkg"}, false, false, true, true,
     "/pkg", {}, {}},
    {"ValueAfterEquals", {"--list", "--package=/my pkg/release.nfo"}, false, false, true, false,
     "/my pkg/release.nfo", {}, {}},
    {"ScannerBeforeTheLetter", {"--scanner", "ZQ4100000017", "-a"}, false, false, false, false,
     {}, "ZQ4100000017", {"-a"}},
    {"ScannerWithOverwrite", {"-o", "--scanner=scan-office-2"}, false, false, false, false, {},
     "scan-office-2", {"-o"}},
    {"DoubleDashEndsTheLongOptions", {"-a", "--", "--weird.qel"}, false, false, false, false, {},
     {}, {"-a", "--weird.qel"}},
};

INSTANTIATE_TEST_SUITE_P(Good, LongOptionsTest, ::testing::ValuesIn(kGoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongOptionsErrorTest, EveryBadCommandLineGetsItsMessage) {
  struct Row {
    std::vector<std::string> arguments;
    const char* error;
  };
  // An argument starting with a dash is not accepted as a value, so "--scanner -a" counts as a
  // missing key. For "--verbose=3" the message names only the text before the equals sign. The row
  // with "--history", "--json" and "--scanner" expects no message, marking the one combination of
  // these that is allowed.
  const Row rows[] = {
      {{"--lsit"}, "Unknown option \"--lsit\"."},
      {{"-a", "--scanner=x", "--verbose=3"}, "Unknown option \"--verbose\"."},
      {{"--list=yes"}, "Option \"--list\" takes no value."},
      {{"--help=me"}, "Option \"--help\" takes no value."},
      {{"-a", "--scanner"}, "Option \"--scanner\" needs a value: --scanner KEY."},
      {{"--scanner", "-a"}, "Option \"--scanner\" needs a value: --scanner KEY."},
      {{"-a", "--scanner="}, "Option \"--scanner\" needs a value: --scanner KEY."},
      {{"--list", "--package"}, "Option \"--package\" needs a value: --package PATH."},
      {{"-a", "--scanner", "x", "--scanner", "y"}, "Option \"--scanner\" is given twice."},
      {{"--list", "-a"}, "Option \"--list\" cannot be combined with -a, -d, -o or part files."},
      {{"--list", "-o"}, "Option \"--list\" cannot be combined with -a, -d, -o or part files."},
      {{"--list", "a.qel"}, "Option \"--list\" cannot be combined with -a, -d, -o or part files."},
      {{"--json"}, "Option \"--json\" is used only with \"--list\" or \"--history\"."},
      {{"-a", "--package", "/pkg"}, "Option \"--package\" is used only with \"--list\"."},
      {{"--scanner", "x"}, "Option \"--scanner\" is used only in the automatic mode (-a, -d or -o) or with \"--history\"."},
      {{"--list", "--scanner", "x"},
       "Option \"--scanner\" is used only in the automatic mode (-a, -d or -o) or with \"--history\"."},
      {{"--history", "-a"}, "Option \"--history\" takes only \"--json\" and \"--scanner\"."},
      {{"--history", "--list"}, "Option \"--history\" takes only \"--json\" and \"--scanner\"."},
      {{"--history", "--package", "/pkg"},
       "Option \"--history\" takes only \"--json\" and \"--scanner\"."},
      {{"--history", "a.qel"}, "Option \"--history\" takes only \"--json\" and \"--scanner\"."},
      {{"--history", "--json", "--scanner", "x"}, ""},
      // Only the first letter after a dash is an option: "-xa" is no automatic mode.
      {{"-xa", "--scanner", "x"},
       "Option \"--scanner\" is used only in the automatic mode (-a, -d or -o) or with \"--history\"."},
  };
  for (const Row& row : rows) {
    // Joins the row's arguments so that a failure shows which command line it was.
    std::string line;
    for (const std::string& argument : row.arguments) line += argument + " ";
    EXPECT_EQ(Read(row.arguments).error, row.error) << line;
  }
}

TEST(LongOptionsJoinTest, TheRestReadsAsTheOneLetterCommandLine) {
  // The quotes are part of the argument itself. JoinArguments passes them on unchanged, and
  // ParseOptions removes them later.
  const LongOptions options = Read({"-d", "--scanner", "key", "\"/my fw/a.qel\"", "b.qel"});
  EXPECT_EQ(JoinArguments(options.rest), "-d \"/my fw/a.qel\" b.qel");
  const CommandLineOptions letters = ParseOptions(JoinArguments(options.rest));
  EXPECT_TRUE(letters.automaticMode);
  // The single letter "d" sets both the automatic mode and the display during the download.
  EXPECT_TRUE(letters.showWhileDownloading);
  EXPECT_EQ(letters.partArgument, "/my fw/a.qel b.qel");
  // An empty argument still gets its separating blank, so the joined text starts with one.
  EXPECT_EQ(JoinArguments(std::vector<std::string>{"", "x"}), " x");
}

}  // namespace
}  // namespace pellamar
