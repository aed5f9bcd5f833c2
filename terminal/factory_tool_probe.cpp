/*
 * Walks the entries of a PATH text in order until one holds the executable, then answers by
 * whether the settings file beside it can be opened. A file that is absent or cannot be examined
 * counts as not found, without an exception or a message.
 */
#include "terminal/factory_tool_probe.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace pellamar {

namespace {

namespace fs = std::filesystem;

bool IsExecutableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

bool IsReadableFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  std::ifstream file(path);
  return file.is_open();
}

}  // namespace

bool ProbeFactoryTool() {
  const char* path = std::getenv("PATH");
  return ProbeFactoryTool(path != nullptr ? path : "");
}

bool ProbeFactoryTool(std::string_view pathVariable) {
  if (pathVariable.empty()) return false;
  size_t start = 0;
  // The bound is <= so that a ':' at the end still gives its empty entry: for "/bin:" the second
  // round starts at 5, the size, and searches the current directory.
  while (start <= pathVariable.size()) {
    size_t end = pathVariable.find(':', start);
    if (end == std::string_view::npos) end = pathVariable.size();
    const std::string_view entry = pathVariable.substr(start, end - start);
    const fs::path folder = entry.empty() ? fs::path(".") : fs::path(entry);
    // The first tool found on the search path is the installed one; its folder decides.
    if (IsExecutableFile(folder / kFactoryToolExecutable)) {
      return IsReadableFile(folder / kFactoryToolSettingsFile);
    }
    start = end + 1;
  }
  return false;
}

}  // namespace pellamar
