#include "firmware/package_path.h"

namespace pellamar {

void SplitPackagePath(DownloadEngine& engine) {
  const std::string& path = engine.packagePath;
  if (path.empty()) return;
  size_t nameAt = 0;
  for (size_t i = path.size() - 1; i >= 1; --i) {
    if (path[i] == '\\' || path[i] == '/') {
      nameAt = i + 1;
      break;
    }
  }
  engine.packageFolder = path.substr(0, nameAt);
  engine.packageFileName = path.substr(nameAt);
}

}  // namespace pellamar
