// Helpers of the end-to-end tests that look at the user's files and steer the gate library.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "support/ini_file.h"

namespace pellamar {

// FNV-1a over a file's bytes; "missing" when it cannot be read.
inline std::string FileDigest(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "missing";
  uint64_t hash = 14695981039346656037ULL;
  char block[65536];
  while (file.read(block, sizeof block) || file.gcount() > 0) {
    for (std::streamsize i = 0; i < file.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ULL;
    }
  }
  return std::to_string(hash);
}

// Every entry of a folder (not recursive) with its digest; links are described by their
// target, so that a link turned into a file shows.
inline std::map<std::string, std::string> FolderDigests(const std::filesystem::path& folder) {
  std::map<std::string, std::string> digests;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string digest;
    if (entry.is_symlink(error)) {
      digest = "link to " + std::filesystem::read_symlink(entry.path(), error).string();
    } else if (entry.is_regular_file(error)) {
      digest = FileDigest(entry.path());
    } else {
      digest = "other";
    }
    digests[entry.path().filename().string()] = digest;
  }
  return digests;
}

using test::ReadIni;

// True once the file exists; false when the deadline comes first.
inline bool WaitForFile(const std::filesystem::path& path, Deadline deadline) {
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A stop of the gate library (tests/e2e/gate_scan_lib.c) at one call of the program.
struct Gate {
  std::string folder;
  std::string call;  // "op:n" or "op/selector:n"

  std::vector<std::string> Environment() const {
    return {"PELLAMAR_GATE_CALL=" + call, "PELLAMAR_GATE_FOLDER=" + folder};
  }
  bool WaitReached(Deadline deadline) const { return WaitForFile(folder + "/reached", deadline); }
  void Open() const { std::ofstream(folder + "/open").put('\n'); }
};

}  // namespace pellamar
