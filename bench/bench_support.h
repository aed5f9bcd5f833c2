// Shared set-up of the benchmarks: data files, a simulated scanner in download mode, an engine.
#pragma once

#include <cstdint>
#include <string>

#include "engine/download_engine.h"
#include "platform/headless_prompts.h"
#include "platform/memory_profile.h"

namespace pellamar::bench {

// A folder of its own under $TMPDIR (or /tmp), removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A part file the simulator accepts: its header line, then contentBytes of pseudo-random data.
// Written through a small buffer, so the writer's memory does not grow with the file.
bool WritePartFile(const std::string& path, const std::string& name, uint64_t contentBytes);

// A first line, then `bytes` of pseudo-random data that holds no hardware type marker.
bool WriteImageWithoutMarker(const std::string& path, uint64_t bytes);

// Receives and drops every message.
class NullWindow final : public MessageTarget {
 public:
  intptr_t Send(uint32_t, WParam, LParam) override { return 0; }
  void Post(uint32_t, WParam, LParam) override {}
};

// An engine on the real clock and the scanner library binding (ScanLibraryBinding), with a dropped
// window and unattended prompts.
struct BenchEngine {
  BenchEngine();
  MemoryProfile profile;
  HeadlessPrompts prompts;
  NullWindow window;
  DownloadEngine engine;
};

// One simulated scanner, opened through ScanLibraryBinding and switched into download mode for part
// files. The simulator reads its config and state from files in `dir`. One per process.
class SimScanner {
 public:
  explicit SimScanner(const std::string& dir);
  ~SimScanner();
  SimScanner(const SimScanner&) = delete;
  SimScanner& operator=(const SimScanner&) = delete;

  // Empty when ready; otherwise what failed.
  const std::string& problem() const { return problem_; }
  int32_t id() const { return id_; }
  // Command 0x87: the scanner expects a new part file.
  bool StartPart();
  // Status read that ends a part; true when the scanner accepted it.
  bool FinishPart(uint8_t* statusBuffer);

 private:
  int32_t id_ = 0;
  std::string problem_;
};

}  // namespace pellamar::bench
