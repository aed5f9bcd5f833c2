/*
 * Scans a package description for its build, branch and release lines, joins the three values with
 * dashes and puts the result into the window title.
 */
#include "firmware/package_info.h"

#include "platform/text_codec.h"
#include "platform/text_file_reader.h"

namespace pellamar {

void ReadInfoValue(std::string_view line, std::string& destination, size_t fieldLength) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  size_t start = line.find_first_not_of(" \t", equals + 1);
  // Nothing but blanks after the '=' gives an empty value; substr accepts a start equal to the
  // size but would throw beyond it.
  if (start == std::string_view::npos) start = line.size();
  destination.assign(line.substr(start, fieldLength));
}

std::string ReadPackageBuild(const std::string& packagePath) {
  std::string build;
  std::string branch;
  std::string release;

  TextFileReader reader;
  if (!reader.Open(packagePath)) return {};
  std::string piece;
  while (reader.ReadLine(piece)) {
    // A line's text ends at its first zero byte.
    std::string_view line = std::string_view(piece).substr(0, piece.find('\0'));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // Tags match by prefix at the very start of the line, and a later line with the same tag
    // replaces the earlier value.
    if (line.starts_with("#BUILD")) {
      ReadInfoValue(line, build, kBuildNumberLength);
    } else if (line.starts_with("#BRANCH")) {
      ReadInfoValue(line, branch, kBranchNameLength);
    } else if (line.starts_with("#RELEASE")) {
      ReadInfoValue(line, release, kReleaseNameLength);
    }
  }
  reader.Close();

  std::string text = build + "-" + branch + "-" + release;
  // The dashes guarantee a character other than '0', so the search always succeeds:
  // "00001234-main-2" becomes "1234-main-2".
  text.erase(0, text.find_first_not_of('0'));
  return Cp1252ToUtf8(text);
}

std::string MakeWindowTitle(DownloadEngine& engine, const std::string& baseTitle) {
  engine.windowTitle = baseTitle;
  std::string build = ReadPackageBuild(engine.packagePath);
  if (!build.empty()) engine.windowTitle = baseTitle + " (Build " + build + ")";
  return engine.windowTitle;
}

}  // namespace pellamar
