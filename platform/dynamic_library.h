// Loading a shared library at run time and resolving its symbols.
#pragma once

#include <string>

namespace pellamar {

// Owns one loaded library; unloads it on destruction or Close().
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads a path, or a bare name through the system loader's search. False on failure, with the
  // loader's text in LastError().
  bool Open(const std::string& pathOrName);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // Null when the library does not export name.
  void* Symbol(const char* name) const;
  const std::string& LastError() const { return lastError_; }
  // The file the loader took (the whole path also for a bare name found by its search); empty
  // when nothing is loaded.
  std::string Path() const;

 private:
  void* handle_ = nullptr;
  std::string lastError_;
};

}  // namespace pellamar
