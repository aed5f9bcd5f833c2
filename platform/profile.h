// The per-user profile: string values by section and key.
#pragma once

#include <string>

namespace pellamar {

// Implementations are safe to call from any thread.
class Profile {
 public:
  virtual ~Profile() = default;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& defaultValue = {}) = 0;
  // False when the value could not be stored.
  virtual bool WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
};

}  // namespace pellamar
