// The update history file: whole lines in order, a line cut short by a crash never glued to the
// next one, and clear errors for a history that cannot be written.
#include "platform/update_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pellamar {
namespace {

// Gives each test an empty folder of its own and deletes it with all content afterwards, also when
// the test has failed.
class UpdateHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array, and folder_
    // can be set only after the call.
    char pattern[] = "/tmp/pellamar-history-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Expects success from ReadLines even before the history exists: a missing file counts as no
  // lines, not as an error.
  std::vector<std::string> Read(FileUpdateHistory& history) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(history.ReadLines(&lines, &error)) << error;
    return lines;
  }

  std::string folder_;
};

TEST_F(UpdateHistoryTest, AppendsWholeLinesInOrderIntoAPrivateFile) {
  FileUpdateHistory history(folder_ + "/state/pellamar/history.jsonl");
  EXPECT_TRUE(Read(history).empty()) << "no history yet";
  std::string error;
  // Neither the file nor its two parent folders exist yet, so the first Append has to create them.
  ASSERT_TRUE(history.Append(R"({"n":1})", &error)) << error;
  ASSERT_TRUE(history.Append(R"({"n":2})", &error)) << error;
  EXPECT_EQ(Read(history), (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
  struct stat info {};
  ASSERT_EQ(stat(history.path().c_str(), &info), 0);
  // The mask drops the file type bits. 0600 lets only the owner read and write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // One record is one line, so a break inside it would read back as two records. Append refuses it
  // and leaves the file unchanged.
  EXPECT_FALSE(history.Append("{\n}", &error));
  EXPECT_EQ(Read(history).size(), 2u) << "a line with a break is refused";
}

TEST_F(UpdateHistoryTest, ALineCutShortStaysApartFromTheNextOne) {
  const std::string path = folder_ + "/history.jsonl";
  // The last line has no line break, so Append must notice this and start a new line first. The
  // cut line is kept as it is and reads back as the second of three.
  std::ofstream(path, std::ios::binary) << "{\"n\":1}\n{\"n\":2,\"resu";  // killed mid-write
  FileUpdateHistory history(path);
  std::string error;
  ASSERT_TRUE(history.Append(R"({"n":3})", &error)) << error;
  EXPECT_EQ(Read(history),
            (std::vector<std::string>{R"({"n":1})", R"({"n":2,"resu)", R"({"n":3})"}));
}

TEST_F(UpdateHistoryTest, AHistoryThatCannotBeWrittenSaysWhy) {
  // A plain file stands where a folder is needed, which makes Append fail whatever rights the user
  // running the test has.
  std::ofstream(folder_ + "/file") << "not a folder";
  FileUpdateHistory history(folder_ + "/file/history.jsonl");
  std::string error;
  EXPECT_FALSE(history.Append("{}", &error));
  EXPECT_NE(error.find(folder_ + "/file"), std::string::npos) << error;
}

TEST(DefaultHistoryPathTest, FollowsTheBaseDirectoryRules) {
  struct Row {
    const char* stateHome;  // null: unset
    const char* home;
    const char* path;
  };
  // An absolute XDG_STATE_HOME wins. A relative one is treated as unset and the path falls back to
  // HOME; with neither set, the path is empty.
  const Row rows[] = {
      {"/data/state", "/home/ann", "/data/state/pellamar/history.jsonl"},
      {nullptr, "/home/ann", "/home/ann/.local/state/pellamar/history.jsonl"},
      {"relative/state", "/home/ann", "/home/ann/.local/state/pellamar/history.jsonl"},
      {nullptr, nullptr, ""},
  };
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // The values are copied because setenv may invalidate what getenv returned. After the loop the
  // old pointers are only compared with null, to tell an unset variable from an empty one.
  const std::string keepState = savedState != nullptr ? savedState : "";
  const std::string keepHome = savedHome != nullptr ? savedHome : "";
  for (const Row& row : rows) {
    row.stateHome != nullptr ? setenv("XDG_STATE_HOME", row.stateHome, 1)
                             : unsetenv("XDG_STATE_HOME");
    row.home != nullptr ? setenv("HOME", row.home, 1) : unsetenv("HOME");
    EXPECT_EQ(DefaultHistoryPath(), row.path);
  }
  // The environment belongs to the whole process, so later tests would otherwise see the values of
  // the last row.
  savedState != nullptr ? setenv("XDG_STATE_HOME", keepState.c_str(), 1)
                        : unsetenv("XDG_STATE_HOME");
  savedHome != nullptr ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace pellamar
