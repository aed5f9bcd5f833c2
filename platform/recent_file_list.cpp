/*
 * Keeps up to ten paths packed at the front of a fixed array, with size_ counting the used ones.
 * Read fills it from the profile and Add reorders it in memory only. Write then stores what Values
 * builds.
 */
#include "platform/recent_file_list.h"

#include <utility>

namespace pellamar {

namespace {

std::string EntryKey(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

RecentFileList::RecentFileList(Profile& profile, std::string section)
    : profile_(profile), section_(std::move(section)) {}

void RecentFileList::Read() {
  entries_ = {};
  size_ = 0;
  for (int i = 0; i < kMaxEntries; ++i) {
    std::string value = profile_.GetString(section_, EntryKey(i));
    // Packs the entries: with File1 empty and File2 "a", "a" becomes entry 0.
    if (!value.empty()) entries_[static_cast<size_t>(size_++)] = std::move(value);
  }
}

bool RecentFileList::Write() { return profile_.WriteStrings(Values()); }

std::vector<ProfileValue> RecentFileList::Values() const {
  std::vector<ProfileValue> values;
  for (int i = 0; i < kMaxEntries; ++i) {
    values.push_back({section_, EntryKey(i), entries_[static_cast<size_t>(i)]});
  }
  return values;
}

void RecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  // The slot to fill from the front: the equal entry, else the last one (dropped when full).
  int slot = size_ < kMaxEntries ? size_ : kMaxEntries - 1;
  for (int i = 0; i < size_; ++i) {
    if (entries_[static_cast<size_t>(i)] == path) {
      slot = i;
      break;
    }
  }
  // True only for a new path in a list with room: a match lies below size_, and a full list has
  // slot 9 against size 10.
  if (slot == size_) ++size_;
  // Runs from the back so that no entry is overwritten before it has moved: adding C to A, B, C
  // gives slot 2 and ends as C, A, B.
  for (int i = slot; i > 0; --i) {
    entries_[static_cast<size_t>(i)] = std::move(entries_[static_cast<size_t>(i - 1)]);
  }
  entries_[0] = path;
}

const std::string& RecentFileList::operator[](int index) const {
  static const std::string kEmpty;
  if (index < 0 || index >= kMaxEntries) return kEmpty;
  return entries_[static_cast<size_t>(index)];
}

}  // namespace pellamar
