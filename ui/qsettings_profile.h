// The per-user profile kept with QSettings.
#pragma once

#include <QSettings>
#include <mutex>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace pellamar {

// Organization "Zelmar", application "Pellamar", native format (on Linux the INI file
// $XDG_CONFIG_HOME/Zelmar/Pellamar.conf). A section is a group, a key a key within it; values are
// UTF-8 strings. Safe to call from any thread: one QSettings behind a mutex.
class QSettingsProfile : public Profile {
 public:
  QSettingsProfile();

  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& defaultValue = {}) override;
  // Stores the value and writes the file at once; false when it could not be written.
  bool WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  // Stores the values and writes the file once, under the lock file QSettings keeps beside it,
  // so that another program's write comes wholly before or after. A file that does not parse as
  // INI is never written (QSettings would drop the lines it cannot read): false, and the file
  // stays as the user left it.
  bool WriteStrings(const std::vector<ProfileValue>& values) override;

  // The file (or registry path) the profile lives in.
  std::string Location();

 private:
  std::mutex mutex_;
  QSettings settings_;  // guarded by mutex_
};

}  // namespace pellamar
