/*
 * Checks that ProbeFactoryTool says yes only if the first executable tool on a search path has the
 * settings file beside it. The fixture makes two empty folders, and each test places the tool and
 * the settings file in them before probing. SearchPath puts "bin" ahead of "tool", which the tests
 * on search order rely on.
 */
#include "terminal/factory_tool_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pellamar {
namespace {

namespace fs = std::filesystem;

// A scratch folder with two candidate PATH entries, removed afterwards.
class FactoryToolProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("pellamar-probe-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "tool");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const fs::path& file, fs::perms perms) {
    // The temporary stream closes at the end of this statement, so the content is written before
    // the permissions are narrowed.
    std::ofstream(file) << "x\n";
    fs::permissions(file, perms);
  }
  void InstallTool(const char* folder, bool executable = true) {
    Write(root_ / folder / kFactoryToolExecutable,
          executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }
  void InstallSettings(const char* folder) {
    Write(root_ / folder / kFactoryToolSettingsFile, fs::perms::owner_read);
  }
  std::string PathOf(const char* folder) const { return (root_ / folder).string(); }
  std::string SearchPath() const { return PathOf("bin") + ":" + PathOf("tool"); }

  fs::path root_;
};

TEST_F(FactoryToolProbeTest, FalseWithoutTheToolOnPath) {
  InstallSettings("tool");
  EXPECT_FALSE(ProbeFactoryTool(SearchPath()));
  EXPECT_FALSE(ProbeFactoryTool(""));
}

TEST_F(FactoryToolProbeTest, FalseWhenTheToolsFolderLacksTheSettingsFile) {
  InstallTool("tool");
  // The settings file is on the path too, but in a folder without the tool, and that does not
  // count.
  InstallSettings("bin");
  EXPECT_FALSE(ProbeFactoryTool(SearchPath()));
}

TEST_F(FactoryToolProbeTest, TrueWhenTheToolsFolderHoldsTheSettingsFile) {
  InstallTool("tool");
  InstallSettings("tool");
  EXPECT_TRUE(ProbeFactoryTool(SearchPath()));
}

TEST_F(FactoryToolProbeTest, FileWithoutExecutePermissionIsNotTheTool) {
  InstallTool("bin", /*executable=*/false);
  InstallSettings("bin");
  EXPECT_FALSE(ProbeFactoryTool(SearchPath()));
}

TEST_F(FactoryToolProbeTest, FirstToolOnPathDecides) {
  InstallTool("bin");
  InstallTool("tool");
  InstallSettings("tool");
  // The search stops at the tool in "bin", which has no settings file, although "tool" holds both.
  // Swapping the entries turns the answer round.
  EXPECT_FALSE(ProbeFactoryTool(SearchPath()));
  EXPECT_TRUE(ProbeFactoryTool(PathOf("tool") + ":" + PathOf("bin")));
}

TEST_F(FactoryToolProbeTest, EmptyEntryIsTheCurrentDirectory) {
  InstallTool("tool");
  InstallSettings("tool");
  const fs::path previous = fs::current_path();
  fs::current_path(root_ / "tool");
  // The two colons enclose an empty entry. "bin" holds no tool, so the search moves on to that
  // entry.
  const bool found = ProbeFactoryTool(PathOf("bin") + "::/nonexistent");
  // The current directory belongs to the whole process, so it is put back before the check and
  // before TearDown deletes the folder.
  fs::current_path(previous);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pellamar
