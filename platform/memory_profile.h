// A profile held in memory: for tests and for runs that must not touch the user's settings.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"

namespace pellamar {

// Thread-safe. Sections and keys are compared exactly (letter case counts).
class MemoryProfile final : public Profile {
 public:
  MemoryProfile() = default;

  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& defaultValue = {}) override;
  // Stores the value unless FailWrites(true) is in force.
  bool WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  // All values under one lock; none while FailWrites(true) is in force.
  bool WriteStrings(const std::vector<ProfileValue>& values) override;

  bool Contains(const std::string& section, const std::string& key);
  void Remove(const std::string& section, const std::string& key);
  // Every write fails (answers false, stores nothing) while failing is true.
  void FailWrites(bool failing);
  // All values, keyed by (section, key).
  std::map<std::pair<std::string, std::string>, std::string> Values();

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> values_;  // guarded by mutex_
  bool failWrites_ = false;                                            // guarded by mutex_
};

}  // namespace pellamar
