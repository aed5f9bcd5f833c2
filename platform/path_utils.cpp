/*
 * Cuts a path just after its last separator, so folder plus component gives the path again: "a/b"
 * splits into "a/" and "b", "a/" into "a/" and nothing.
 */
#include "platform/path_utils.h"

namespace pellamar {

namespace {

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

std::string LastPathComponent(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string PathFolder(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace pellamar
