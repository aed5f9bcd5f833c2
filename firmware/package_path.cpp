/*
 * Locates the package description and splits its path into folder and file name, keeping the
 * results in the engine.
 */
#include "firmware/package_path.h"

#include <algorithm>
#include <cctype>

#include "platform/raw_file.h"

namespace pellamar {

namespace {

constexpr const char* kPackageFileName = "release.nfo";

bool Readable(const std::string& path) {
  RawFile file;
  return file.Open(path);  // closed again when it goes
}

// Equal sizes are required first, so std::equal cannot run past the end of b.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void SplitPackagePath(DownloadEngine& engine) {
  const std::string& path = engine.packagePath;
  if (path.empty()) return;
  size_t nameAt = 0;
  // The check for an empty path above keeps size() - 1 from wrapping. For "pkg/release.nfo" the
  // scan from the end stops at index 3, giving "pkg/" and "release.nfo".
  for (size_t i = path.size() - 1; i >= 1; --i) {
    if (path[i] == '\\' || path[i] == '/') {
      nameAt = i + 1;
      break;
    }
  }
  engine.packageFolder = path.substr(0, nameAt);
  engine.packageFileName = path.substr(nameAt);
}

bool FindPackageBesideProgram(DownloadEngine& engine, std::string programFolder) {
  if (Readable(kPackageFileName)) {
    engine.packagePath = kPackageFileName;
    engine.packageBesideProgram = 1;
    return true;
  }
  // An empty folder gets no separator, which would otherwise turn the name into a path at the
  // root.
  if (!programFolder.empty() && programFolder.back() != '/' && programFolder.back() != '\\') {
    programFolder += '/';
  }
  if (!Readable(programFolder + kPackageFileName)) return false;
  engine.packagePath = programFolder + kPackageFileName;
  engine.packageBesideProgram = 1;
  return true;
}

bool PackageFileExists(const DownloadEngine& engine) {
  // Compares packageFileName, which SplitPackagePath fills, so the path must be split before this
  // call.
  return !engine.packagePath.empty() && EqualsIgnoringCase(engine.packageFileName, kPackageFileName) &&
         Readable(engine.packagePath);
}

}  // namespace pellamar
