/*
 * Checks a settings store held in memory, which files each value under a section and a key. Writes
 * can be switched to fail, and several threads may use one store at once.
 */
#include "platform/memory_profile.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pellamar {
namespace {

TEST(MemoryProfileTest, StoresValuesPerSectionAndExactKey) {
  MemoryProfile profile;
  EXPECT_EQ(profile.GetString("Settings", "Last FW Part", "none"), "none");
  EXPECT_TRUE(profile.WriteString("Settings", "Last FW Part", "/fw"));
  EXPECT_TRUE(profile.WriteString("Other", "Last FW Part", "/other"));
  EXPECT_TRUE(profile.WriteString("Settings", "Last FW Part", "/fw2"));  // overwrites

  EXPECT_EQ(profile.GetString("Settings", "Last FW Part"), "/fw2");
  EXPECT_EQ(profile.GetString("Other", "Last FW Part"), "/other");
  // Keys are compared with their letter case, so this lookup finds nothing and gives the default.
  EXPECT_EQ(profile.GetString("Settings", "last fw part", "none"), "none");
  EXPECT_TRUE(profile.Contains("Settings", "Last FW Part"));

  profile.Remove("Settings", "Last FW Part");
  EXPECT_FALSE(profile.Contains("Settings", "Last FW Part"));
  // Only the pair in "Other" is left, which also shows that the overwrite added no second entry.
  EXPECT_EQ(profile.Values().size(), 1u);
}

TEST(MemoryProfileTest, FailingWritesStoreNothing) {
  MemoryProfile profile;
  profile.WriteString("S", "K", "old");
  profile.FailWrites(true);
  EXPECT_FALSE(profile.WriteString("S", "K", "new"));
  profile.FailWrites(false);
  EXPECT_EQ(profile.GetString("S", "K"), "old");
}

TEST(MemoryProfileTest, ConcurrentWritersAndReaders) {
  MemoryProfile profile;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&profile, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string key = "K" + std::to_string(i);
        profile.WriteString("T" + std::to_string(t), key, std::to_string(i));
        // Reads the section the next thread is writing, so reads and writes overlap. The result
        // goes unchecked, since timing decides whether the key exists yet.
        profile.GetString("T" + std::to_string((t + 1) % 4), key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four sections of 200 keys each; a smaller count would mean a write was lost in the overlap.
  EXPECT_EQ(profile.Values().size(), 800u);
  EXPECT_EQ(profile.GetString("T3", "K199"), "199");
}

}  // namespace
}  // namespace pellamar
