/*
 * Keeps profile values in one map under (section, key) pairs; each method holds the one mutex for
 * its whole body, and WriteString and WriteStrings consult failWrites_ before they store.
 */
#include "platform/memory_profile.h"

namespace pellamar {

std::string MemoryProfile::GetString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = values_.find({section, key});
  // A stored empty string counts as found and comes back as is; only an absent key yields
  // defaultValue.
  return found == values_.end() ? defaultValue : found->second;
}

bool MemoryProfile::WriteString(const std::string& section, const std::string& key,
                                const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failWrites_) return false;
  values_[{section, key}] = value;
  return true;
}

bool MemoryProfile::WriteStrings(const std::vector<ProfileValue>& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failWrites_) return false;
  // Calling WriteString here would lock the non-recursive mutex a second time. When a pair occurs
  // twice in the batch, the later value stays.
  for (const ProfileValue& v : values) values_[{v.section, v.key}] = v.value;
  return true;
}

bool MemoryProfile::Contains(const std::string& section, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.count({section, key}) != 0;
}

void MemoryProfile::Remove(const std::string& section, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.erase({section, key});
}

void MemoryProfile::FailWrites(bool failing) {
  std::lock_guard<std::mutex> lock(mutex_);
  failWrites_ = failing;
}

std::map<std::pair<std::string, std::string>, std::string> MemoryProfile::Values() {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

}  // namespace pellamar
