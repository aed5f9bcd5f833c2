#include "platform/recent_file_list.h"

#include <utility>

namespace pellamar {

namespace {

std::string EntryKey(int index) { return "File" + std::to_string(index + 1); }

// Lower-cases ASCII letters and the Latin-1 capitals U+00C0..U+00DE (but U+00D7), whose UTF-8
// forms differ from their small letters only in the second byte.
std::string FoldCase(const std::string& text) {
  std::string folded = text;
  for (size_t i = 0; i < folded.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(folded[i]);
    if (c >= 'A' && c <= 'Z') {
      folded[i] = static_cast<char>(c + 0x20);
    } else if (c == 0xC3 && i + 1 < folded.size()) {
      unsigned char next = static_cast<unsigned char>(folded[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) folded[i + 1] = static_cast<char>(next + 0x20);
      if (next >= 0x80 && next <= 0xBF) ++i;
    }
  }
  return folded;
}

}  // namespace

bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

RecentFileList::RecentFileList(Profile& profile, std::string section)
    : profile_(profile), section_(std::move(section)) {}

void RecentFileList::Read() {
  entries_ = {};
  size_ = 0;
  for (int i = 0; i < kMaxEntries; ++i) {
    std::string value = profile_.GetString(section_, EntryKey(i));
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
  if (slot == size_) ++size_;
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
