/*
 * Wraps the dlopen family around one owned handle: a non-null handle_ means loaded, and the
 * failure paths of Open and Close turn the loader's pending error into lastError_.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

namespace pellamar {

namespace {

std::string LoaderError(const char* fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

DynamicLibrary::~DynamicLibrary() { Close(); }

bool DynamicLibrary::Open(const std::string& pathOrName) {
  Close();
  dlerror();  // drop any stale error text
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails Open instead
  // of a later call; RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  handle_ = dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    lastError_ = LoaderError("cannot load library");
    return false;
  }
  lastError_.clear();
  return true;
}

void DynamicLibrary::Close() {
  if (handle_ == nullptr) return;
  dlerror();
  if (dlclose(handle_) != 0) lastError_ = LoaderError("cannot unload library");
  // Cleared even when dlclose failed, so the destructor does not try the same handle twice.
  handle_ = nullptr;
}

std::string DynamicLibrary::Path() const {
  if (handle_ == nullptr) return {};
  link_map* map = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
    return {};
  }
  // A relative path as given is made whole; a name found by the search comes whole already.
  std::error_code failed;
  const std::filesystem::path whole = std::filesystem::absolute(map->l_name, failed);
  return failed ? std::string(map->l_name) : whole.lexically_normal().string();
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace pellamar
