// The package build text read from a package description file, and the window title built on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/download_engine.h"

namespace pellamar {

// Field lengths of the values read from the description.
constexpr size_t kBuildNumberLength = 8;
constexpr size_t kBranchNameLength = 32;
constexpr size_t kReleaseNameLength = 8;

// When line holds an '=', destination becomes the text after it and after the blanks and tabs
// that follow it, cut to fieldLength characters; otherwise destination is left unchanged.
void ReadInfoValue(std::string_view line, std::string& destination, size_t fieldLength);

// "build-branch-release" from the "#BUILD", "#BRANCH" and "#RELEASE" lines of the description
// file at packagePath, without its leading '0' characters; empty when the file cannot be opened.
// Reads the file anew at every call, in bounded pieces (any file size and line length). UTF-8.
std::string ReadPackageBuild(const std::string& packagePath);

// Sets windowTitle to baseTitle, followed by " (Build <build text>)" when the package at
// packagePath has a build text; returns a copy. User-interface thread.
std::string MakeWindowTitle(DownloadEngine& engine, const std::string& baseTitle);

}  // namespace pellamar
