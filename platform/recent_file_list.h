// A most-recent-first list of file paths kept in one profile section.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace pellamar {

// Entries are stored under the keys "File1" to "File10", entry 0 (the most recent) as "File1".
// Not thread-safe: one thread (the user interface) owns a list. The profile must outlive it.
class RecentFileList {
 public:
  static constexpr int kMaxEntries = 10;

  RecentFileList(Profile& profile, std::string section);

  // Replaces the list with the section's entries; empty values are skipped.
  void Read();
  // Writes all ten keys as one change (Profile::WriteStrings), unused ones as empty values, so
  // removed entries do not linger. False when the values could not be stored.
  bool Write();
  // The ten values Write() stores.
  std::vector<ProfileValue> Values() const;

  // Puts path first. An entry equal to it, byte for byte, moves to the front instead (names that
  // differ only in letter case are different files); when the list is full the oldest entry
  // drops out. An empty path is ignored.
  void Add(const std::string& path);

  // Entry index (0 the most recent); empty for an unused index or one outside 0 to 9.
  const std::string& operator[](int index) const;
  // All ten entries, most recent first; unused ones are empty.
  const std::array<std::string, kMaxEntries>& Entries() const { return entries_; }
  int Size() const { return size_; }
  const std::string& Section() const { return section_; }

 private:
  Profile& profile_;
  std::string section_;
  std::array<std::string, kMaxEntries> entries_{};
  int size_ = 0;
};

}  // namespace pellamar
