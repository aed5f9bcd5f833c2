/*
 * Checks that SplitPackagePath cuts packagePath behind its last slash or backslash into
 * packageFolder and packageFileName, and that an empty path leaves both as they were.
 */
#include "firmware/package_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellamar {
namespace {

TEST(SplitPackagePathTest, SplitsAtTheLastSeparatorOfEitherKind) {
  struct Row {
    std::string path;
    std::string folder;
    std::string name;
  };
  const std::vector<Row> rows = {
      {"C:\\fw\\pkg\\release.nfo", "C:\\fw\\pkg\\", "release.nfo"},
      {"C:/fw/release.nfo", "C:/fw/", "release.nfo"},
      {"/opt/fw\\pkg/release.nfo", "/opt/fw\\pkg/", "release.nfo"},
      {"release.nfo", "", "release.nfo"},
      {"/release.nfo", "", "/release.nfo"},  // the first character is not looked at
      {"//release.nfo", "//", "release.nfo"},
      {"fw/", "fw/", ""},
  };
  for (const Row& row : rows) {
    // A fresh engine per row keeps the results apart. In //release.nfo the second slash is the
    // last separator and splits the path, while a single slash in front stays in the name.
    DownloadEngine engine(EngineEnvironment{});
    engine.packagePath = row.path;
    SplitPackagePath(engine);
    EXPECT_EQ(engine.packageFolder, row.folder) << row.path;
    EXPECT_EQ(engine.packageFileName, row.name) << row.path;
  }
}

TEST(SplitPackagePathTest, EmptyPathChangesNothing) {
  DownloadEngine engine(EngineEnvironment{});
  engine.packageFolder = "old/";
  engine.packageFileName = "release.nfo";
  SplitPackagePath(engine);
  EXPECT_EQ(engine.packageFolder, "old/");
  EXPECT_EQ(engine.packageFileName, "release.nfo");
}

}  // namespace
}  // namespace pellamar
