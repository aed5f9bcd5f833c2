#include "ui/qsettings_profile.h"

#include <QStringList>
#include <QVariant>

namespace pellamar {
namespace {

QString SettingsKey(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + u'/' + QString::fromStdString(key);
}

}  // namespace

QSettingsProfile::QSettingsProfile()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zelmar"),
                QStringLiteral("Pellamar")) {}

std::string QSettingsProfile::GetString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) {
  std::lock_guard lock(mutex_);
  const QVariant value = settings_.value(SettingsKey(section, key));
  if (!value.isValid()) return defaultValue;
  // An INI value with an unquoted comma reads back as a list; the profile only knows strings.
  if (value.typeId() == QMetaType::QStringList) {
    return value.toStringList().join(QStringLiteral(", ")).toStdString();
  }
  return value.toString().toStdString();
}

bool QSettingsProfile::WriteString(const std::string& section, const std::string& key,
                                   const std::string& value) {
  return WriteStrings({{section, key, value}});
}

bool QSettingsProfile::WriteStrings(const std::vector<ProfileValue>& values) {
  std::lock_guard lock(mutex_);
  if (!settings_.isWritable()) return false;
  // Reads the file again if another program changed it; every section is parsed, so that a
  // format error anywhere shows in the status.
  settings_.sync();
  settings_.allKeys();
  if (settings_.status() != QSettings::NoError) return false;
  for (const ProfileValue& v : values) {
    settings_.setValue(SettingsKey(v.section, v.key), QString::fromStdString(v.value));
  }
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

std::string QSettingsProfile::Location() {
  std::lock_guard lock(mutex_);
  return settings_.fileName().toStdString();
}

}  // namespace pellamar
