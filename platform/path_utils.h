// Splitting paths written with either separator, '/' or '\'.
#pragma once

#include <string>

namespace pellamar {

// The text after the last '/' or '\' of path; the whole path when it has neither.
std::string LastPathComponent(const std::string& path);

// path up to and including its last '/' or '\'; empty when it has neither.
std::string PathFolder(const std::string& path);

}  // namespace pellamar
