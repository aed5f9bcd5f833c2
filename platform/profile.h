// The per-user profile: string values by section and key.
#pragma once

#include <string>
#include <vector>

namespace pellamar {

struct ProfileValue {
  std::string section;
  std::string key;
  std::string value;
};

// Implementations are safe to call from any thread.
class Profile {
 public:
  virtual ~Profile() = default;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& defaultValue = {}) = 0;
  // False when the value could not be stored.
  virtual bool WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
  // Stores the values as one change: a profile shared with other programs gets all of them or
  // none, never some of them mixed with another program's values written at the same moment.
  // False when they could not be stored. This default stores them one by one, which is enough
  // for a profile no other program writes.
  virtual bool WriteStrings(const std::vector<ProfileValue>& values) {
    bool written = true;
    for (const ProfileValue& v : values) {
      if (!WriteString(v.section, v.key, v.value)) written = false;
    }
    return written;
  }
};

}  // namespace pellamar
