/*
 * Reads the description text of a firmware package line by line into a struct and answers
 * questions on it. Lines without a leading '#' or without '=' are passed over, and an absent
 * keyword leaves its field at the default.
 */
#include "sim/package_description.h"

#include <sstream>

#include "sim/cp1252.h"

namespace qelsim {

namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> items;
  std::stringstream in(value);
  std::string item;
  while (std::getline(in, item, ',')) {
    item = Trim(item);
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

bool Flag(const std::string& value) {
  return value == "1" || value == "yes" || value == "YES" || value == "true" || value == "TRUE";
}

// "00012500-x" gives 12500 and text without leading digits gives 0. Larger numbers stop at
// UINT32_MAX, tested after each digit, so the 64-bit sum cannot overflow.
uint32_t LeadingNumber(const std::string& text) {
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(n);
}

}  // namespace

std::string PackageDescription::BuildId() const {
  std::string id = buildText + "-" + branch + "-" + release;
  // "00012500", "main" and "3.22" give "12500-main-3.22". Only zeros at the very front go.
  const size_t first = id.find_first_not_of('0');
  return first == std::string::npos ? std::string() : id.substr(first);
}

bool PackageDescription::Supports(char board, char variant) const {
  if (hardware.empty()) return true;
  for (const std::string& type : hardware) {
    if (type == "*") return true;
    // An unknown board letter can be matched only by "*" or by an empty list.
    if (board == 0) continue;
    const std::string three = std::string("SU") + board;
    // Board 'D' with variant 'A' matches both "SUD" and "SUDA"; without a variant only "SUD"
    // matches.
    if (type == three || (variant != 0 && type == three + variant)) return true;
  }
  return false;
}

PackageDescription ParsePackageDescription(const std::string& raw) {
  PackageDescription d;
  std::stringstream in(Cp1252ToUtf8(raw));
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line.empty() || line[0] != '#') continue;
    const size_t start = line.find_first_not_of(" \t", eq + 1);
    const std::string value = start == std::string::npos ? "" : line.substr(start);
    const std::string key = Trim(line.substr(0, eq));
    // Being prefix matches, these three also take a longer word such as "#BUILDER". Their values
    // keep trailing blanks, unlike those of the keywords below.
    if (line.rfind("#BUILD", 0) == 0) {
      d.buildText = value;
      d.build = LeadingNumber(value);
    } else if (line.rfind("#BRANCH", 0) == 0) {
      d.branch = value;
    } else if (line.rfind("#RELEASE", 0) == 0) {
      d.release = value;
    } else if (key == "#PART") {
      // Part lines add up over the file, while a second "#HARDWARE" line replaces the first.
      for (const std::string& part : SplitList(value)) d.parts.push_back(part);
    } else if (key == "#HARDWARE") {
      d.hardware = SplitList(value);
    } else if (key == "#TESTBUILD") {
      d.test = Flag(Trim(value));
    } else if (key == "#SUFFIX") {
      d.suffix = Trim(value);
    } else if (key == "#FACTORYRESET") {
      d.factoryReset = Flag(Trim(value));
    } else if (key == "#MINBUILD") {
      // The line's presence sets the field: a value without leading digits stores 0, which is not
      // the same as no minimum given.
      d.minBuild = LeadingNumber(Trim(value));
    }
  }
  return d;
}

}  // namespace qelsim
