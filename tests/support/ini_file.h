// Reads an INI profile as the file holds it, for tests that check what a program wrote without
// going through QSettings (which would keep a cached copy between reads).
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace pellamar::test {

// The values as "section/key" -> value, names with Qt's %20 read as blanks.
inline std::map<std::string, std::string> ReadIni(const std::filesystem::path& path) {
  std::map<std::string, std::string> values;
  std::ifstream file(path);
  std::string section;
  const auto unescape = [](std::string text) {
    for (size_t at; (at = text.find("%20")) != std::string::npos;) text.replace(at, 3, " ");
    return text;
  };
  for (std::string line; std::getline(file, line);) {
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = unescape(line.substr(1, line.size() - 2));
    } else if (const size_t equals = line.find('='); equals != std::string::npos) {
      values[section + "/" + unescape(line.substr(0, equals))] = line.substr(equals + 1);
    }
  }
  return values;
}

}  // namespace pellamar::test
