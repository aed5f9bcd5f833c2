/*
 * Exercises a list of recently used paths that holds up to ten entries, newest first. Add changes
 * the list, Write stores it in a profile section under the keys File1 to File10, and Read replaces
 * the list with what that section holds. A MemoryProfile takes the place of stored settings, so
 * the tests can prepare and inspect the keys directly.
 */
#include "platform/recent_file_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_profile.h"

namespace pellamar {
namespace {

constexpr const char* kSection = "Recent Firmware Packages";

std::vector<std::string> Entries(const RecentFileList& list) {
  std::vector<std::string> entries;
  // Goes through all slots, not just Size() of them: unused ones must read as empty strings, so a
  // stale entry behind the end would show.
  for (int i = 0; i < RecentFileList::kMaxEntries; ++i) entries.push_back(list[i]);
  return entries;
}

std::vector<std::string> Padded(std::vector<std::string> entries) {
  // Fills a short expected list up with empty strings so that it compares equal to the result of
  // Entries.
  entries.resize(RecentFileList::kMaxEntries);
  return entries;
}

std::string Path(int n) { return "/pkg/" + std::to_string(n) + "/release.nfo"; }

TEST(RecentFileListTest, AddKeepsMostRecentFirstWithoutDuplicates) {
  struct Row {
    const char* name;
    std::vector<std::string> adds;
    std::vector<std::string> expected;
  };
  // Adding a known path moves it. After /a, /b, /c the list is /c, /b, /a; adding /b again takes
  // it out of the middle and gives /b, /c, /a, still three entries.
  const Row rows[] = {
      {"order", {"/a", "/b", "/c"}, {"/c", "/b", "/a"}},
      {"same path moves to front", {"/a", "/b", "/c", "/b"}, {"/b", "/c", "/a"}},
      // File names are case-sensitive: names differing only in letter case are two files.
      {"letter case counts", {"/A/x.nfo", "/b", "/a/X.NFO"}, {"/a/X.NFO", "/b", "/A/x.nfo"}},
      {"latin-1 letters", {"/Ämter/é.nfo", "/b", "/ämter/É.nfo"},
       {"/ämter/É.nfo", "/b", "/Ämter/é.nfo"}},
      {"first entry again", {"/a", "/b", "/b"}, {"/b", "/a"}},
      {"first entry in other letter case", {"/a", "/b", "/B"}, {"/B", "/b", "/a"}},
      {"bytes that are no UTF-8", {"/fw/caf\xE9.qel", "/b", "/fw/caf\xC9.qel", "/fw/caf\xE9.qel"},
       {"/fw/caf\xE9.qel", "/fw/caf\xC9.qel", "/b"}},
      {"different paths stay apart", {"/a", "/a2"}, {"/a2", "/a"}},
      {"empty path ignored", {"/a", ""}, {"/a"}},
  };
  for (const Row& row : rows) {
    MemoryProfile profile;
    RecentFileList list(profile, kSection);
    for (const auto& path : row.adds) list.Add(path);
    EXPECT_EQ(Entries(list), Padded(row.expected)) << row.name;
    EXPECT_EQ(list.Size(), static_cast<int>(row.expected.size())) << row.name;
  }
}

TEST(RecentFileListTest, HoldsTenEntriesAndDropsTheOldest) {
  MemoryProfile profile;
  RecentFileList list(profile, kSection);
  for (int n = 1; n <= 12; ++n) list.Add(Path(n));
  EXPECT_EQ(list.Size(), 10);
  EXPECT_EQ(list[0], Path(12));
  // Twelve adds push out paths 1 and 2, so path 3 is now the oldest.
  EXPECT_EQ(list[9], Path(3));

  // Moving an entry of a full list drops nothing.
  list.Add(Path(3));
  EXPECT_EQ(list.Size(), 10);
  EXPECT_EQ(list[0], Path(3));
  EXPECT_EQ(list[1], Path(12));
  // Path 3 went from last to first and the other nine moved down one place, which leaves path 4 at
  // the end.
  EXPECT_EQ(list[9], Path(4));

  // An index outside the list, on either side, gives an empty string.
  EXPECT_EQ(list[-1], "");
  EXPECT_EQ(list[10], "");
}

TEST(RecentFileListTest, WritesAllTenKeysSoRemovedEntriesDoNotLinger) {
  MemoryProfile profile;
  // Fills all ten keys first, so a Write that touched only the two used slots would leave "/old"
  // in File3 to File10.
  for (int n = 1; n <= 10; ++n) profile.WriteString(kSection, "File" + std::to_string(n), "/old");
  RecentFileList list(profile, kSection);
  list.Add("/a");
  list.Add("/b");
  EXPECT_TRUE(list.Write());

  EXPECT_EQ(profile.GetString(kSection, "File1"), "/b");
  EXPECT_EQ(profile.GetString(kSection, "File2"), "/a");
  for (int n = 3; n <= 10; ++n) {
    // The default "missing" tells an absent key from one stored as empty; Write has to store the
    // empty value.
    EXPECT_EQ(profile.GetString(kSection, "File" + std::to_string(n), "missing"), "") << n;
  }
  EXPECT_FALSE(profile.Contains(kSection, "File0"));
  EXPECT_FALSE(profile.Contains(kSection, "File11"));
}

TEST(RecentFileListTest, RoundTripThroughTheProfile) {
  MemoryProfile profile;
  RecentFileList written(profile, kSection);
  for (int n = 1; n <= 10; ++n) written.Add(Path(n));
  ASSERT_TRUE(written.Write());

  RecentFileList read(profile, kSection);
  // Must be gone after Read, which replaces the list instead of adding to it.
  read.Add("/to be replaced");
  read.Read();
  EXPECT_EQ(Entries(read), Entries(written));
  EXPECT_EQ(read.Size(), 10);

  RecentFileList otherSection(profile, "Recent Firmware Parts");
  otherSection.Read();
  EXPECT_EQ(otherSection.Size(), 0);
}

TEST(RecentFileListTest, ReadSkipsEmptyValuesAndKeysBeyondTen) {
  MemoryProfile profile;
  profile.WriteString(kSection, "File1", "/one");
  profile.WriteString(kSection, "File2", "");
  profile.WriteString(kSection, "File4", "/four");
  profile.WriteString(kSection, "File10", "/ten");
  profile.WriteString(kSection, "File11", "/eleven");
  RecentFileList list(profile, kSection);
  list.Read();
  // Gaps close up: File1, File4 and File10 become entries 0, 1 and 2. An empty or missing key does
  // not end the reading, and File11 is ignored.
  EXPECT_EQ(Entries(list), Padded({"/one", "/four", "/ten"}));
  EXPECT_EQ(list.Size(), 3);
}

TEST(RecentFileListTest, WriteReportsAFailingProfile) {
  MemoryProfile profile;
  profile.FailWrites(true);
  RecentFileList list(profile, kSection);
  list.Add("/a");
  EXPECT_FALSE(list.Write());
}

}  // namespace
}  // namespace pellamar
