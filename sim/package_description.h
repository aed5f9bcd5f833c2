// The package description ("release.nfo") as the scanner reads it.
//
// Lines are "KEYWORD=value" (blanks and tabs after '=' skipped). The tool's own keywords "#BUILD",
// "#BRANCH" and "#RELEASE" are taken as prefixes, as the tool takes them. The scanner's keywords
// are matched as whole words: "#PART" (a part file of the package; repeated, or several names
// separated by commas), "#HARDWARE" (supported hardware types such as SUD or SUDA, comma
// separated; "*" or absent = all), "#TESTBUILD" (1/0), "#SUFFIX", "#FACTORYRESET" (1/0) and
// "#MINBUILD" (the oldest scanner build the package may update directly). Other lines are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qelsim {

struct PackageDescription {
  std::string buildText;  // value of #BUILD
  std::string branch;
  std::string release;
  uint32_t build = 0;     // leading digits of buildText
  bool test = false;
  std::string suffix;
  bool factoryReset = false;
  std::vector<std::string> parts;
  std::vector<std::string> hardware;  // empty = every type
  std::optional<uint32_t> minBuild;

  // "build-branch-release" without leading zeros, the build id a scanner keeps.
  std::string BuildId() const;
  // Whether hardware type "SU" + board + variant letter is supported.
  bool Supports(char board, char variant) const;

  bool operator==(const PackageDescription&) const = default;
};

// `text` is 8-bit; texts in the result are UTF-8.
PackageDescription ParsePackageDescription(const std::string& text);

}  // namespace qelsim
