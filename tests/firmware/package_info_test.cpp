/*
 * Checks how the build text in the window title is obtained from a package description file.
 * ReadInfoValue takes one value out of a line, ReadPackageBuild joins the build, branch and
 * release values with dashes, and MakeWindowTitle puts the result behind the program name and also
 * stores the title in the engine. The file tests work on real files in a folder that is made anew
 * for each test.
 */
#include "firmware/package_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace pellamar {
namespace {

namespace fs = std::filesystem;

// Blanks after the sign are dropped and the limit cuts from the right: the nine digits 000000012
// become 00000001, which is why the build text test below expects 1 for them and not 12.
TEST(ReadInfoValueTest, TakesTheTextAfterTheFirstEqualsSign) {
  struct Row {
    std::string line;
    size_t length;
    std::string value;
  };
  const std::vector<Row> rows = {
      {"#BUILD=00012345", 8, "00012345"},
      {"#BUILD=000000012", 8, "00000001"},
      {"#BUILD= \t42", 8, "42"},
      {"#BRANCH = a=b", 32, "a=b"},
      {"#BUILD=", 8, ""},
      {"#BUILD=  ", 8, ""},
      {"#RELEASE=3.22 beta", 8, "3.22 bet"},
  };
  for (const Row& row : rows) {
    // A preset value tells an empty result, which is written, from a line without the sign, which
    // writes nothing.
    std::string value = "previous";
    ReadInfoValue(row.line, value, row.length);
    EXPECT_EQ(value, row.value) << row.line;
  }
}

TEST(ReadInfoValueTest, LineWithoutEqualsSignLeavesTheValue) {
  std::string value = "previous";
  ReadInfoValue("#BUILD 42", value, 8);
  EXPECT_EQ(value, "previous");
}

class PackageInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs of the suite (other build trees) apart.
    dir_ = fs::temp_directory_path() /
           ("pellamar_package_info_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A stopped run with the same process id may have left its folder behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& content) {
    std::string path = (dir_ / "release.nfo").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  fs::path dir_;
};

TEST_F(PackageInfoTest, BuildTextFromTheDescriptionLines) {
  struct Row {
    std::string file;
    std::string build;
  };
  // A keyword must start the line in capitals but may run on, as BUILDNO does. A later line wins
  // unless it lacks the equals sign. Long lines are read in pieces of 1023 bytes: the 9 bytes of
  // #BRANCH=b and 1014 x fill one, so #BUILD=9 starts the next.
  const std::vector<Row> rows = {
      {"#BUILD=00012345\r\n#BRANCH=main\r\n#RELEASE=3.22\r\n", "12345-main-3.22"},
      {"#BUILD=000000012\n#BRANCH=b\n#RELEASE=r\n", "1-b-r"},
      {"#BUILD=\t 42\n", "42--"},
      {"#BUILDNO=7\n", "7--"},
      {"#build=7\n#BRANCH=x\n", "-x-"},
      {"  #BUILD=7\n", "--"},
      {"#RELEASE=1\n#RELEASE=2\n", "--2"},
      {"#RELEASE=1\n#RELEASE\n", "--1"},
      {"#BRANCH=" + std::string(40, 'b') + "\n", "-" + std::string(32, 'b') + "-"},
      {"#BUILD=0\n#BRANCH=0x\n", "-0x-"},  // only the zeros in front go
      {"nothing here\n", "--"},
      {"", "--"},
      // Text after an end-of-data byte does not count.
      {"#BUILD=1\x1A#BRANCH=hidden\n", "1--"},
      // A line's value ends at a zero byte.
      {std::string("#BRANCH=ab\0cd\n", 14), "-ab-"},
      // A piece of a long line is a line of its own.
      {std::string(1023, 'c') + "#BUILD=7\n", "7--"},
      {"#BRANCH=b" + std::string(1014, 'x') + "#BUILD=9\r\n", "9-b" + std::string(31, 'x') + "-"},
      // 8-bit text comes back as UTF-8.
      {"#BRANCH=caf\xE9\n", "-caf\xC3\xA9-"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadPackageBuild(Write(row.file)), row.build) << row.file.substr(0, 60);
  }
}

TEST_F(PackageInfoTest, MissingFileOrFolderGivesEmptyBuildText) {
  // An unreadable path gives no text at all, while an empty file gives two dashes; the title test
  // depends on that difference.
  EXPECT_EQ(ReadPackageBuild((dir_ / "missing.nfo").string()), "");
  EXPECT_EQ(ReadPackageBuild(dir_.string()), "");
  EXPECT_EQ(ReadPackageBuild(""), "");
}

TEST_F(PackageInfoTest, BinaryHugeAndEndlessFilesAreReadThrough) {
  // 50 MB without a line end, the build line at the very end.
  {
    std::ofstream out(dir_ / "release.nfo", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + 7) % 251 + 1);
    // A line end or end-of-data byte in the filler would split the long line or stop the reading
    // before the build line. Zero bytes cannot occur, as the formula gives 1 to 251.
    for (char& c : block) {
      if (c == '\n' || c == '\r' || c == '\x1A') c = 'z';
    }
    for (int i = 0; i < 50; ++i) out << block;
    out << "\n#BUILD=00777\n";
  }
  EXPECT_EQ(ReadPackageBuild((dir_ / "release.nfo").string()), "777--");

  // Binary bytes of every value, end-of-data byte included.
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i % 256);
  EXPECT_EQ(ReadPackageBuild(Write("#BUILD=5\n" + binary)), "5--");
}

TEST_F(PackageInfoTest, WindowTitleCarriesTheBuildWhenThereIsOne) {
  DownloadEngine engine(EngineEnvironment{});
  engine.packagePath = Write("#BUILD=00012345\r\n#BRANCH=main\r\n#RELEASE=3.22\r\n");
  EXPECT_EQ(MakeWindowTitle(engine, "Scanner Firmware Download"),
            "Scanner Firmware Download (Build 12345-main-3.22)");
  EXPECT_EQ(engine.windowTitle, "Scanner Firmware Download (Build 12345-main-3.22)");

  // The engine still holds the earlier title, so this also shows that the plain one replaces it.
  engine.packagePath = (dir_ / "missing.nfo").string();
  EXPECT_EQ(MakeWindowTitle(engine, "Scanner Firmware Wizard"), "Scanner Firmware Wizard");
  EXPECT_EQ(engine.windowTitle, "Scanner Firmware Wizard");

  // A description without the three keywords has the build text "--".
  engine.packagePath = Write("empty\n");
  EXPECT_EQ(MakeWindowTitle(engine, "T"), "T (Build --)");
}

}  // namespace
}  // namespace pellamar
