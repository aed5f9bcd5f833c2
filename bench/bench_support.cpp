/*
 * Supplies the benchmarks with a scratch folder, large input files of repeatable content, an
 * engine wired to the system clock and the library binding, and a simulated scanner put into
 * download mode. Both file writers repeat one pseudo-random piece of 1 MiB until the wanted size
 * is reached, so memory use does not grow with the file. The scanner's constructor sets the
 * simulator's environment variables before it opens the library, and keeps the first failure as
 * text instead of throwing.
 */
#include "bench/bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/clock.h"
#include "scanner/scan_library_binding.h"
#include "sim/crc32.h"

namespace pellamar::bench {

namespace {

constexpr size_t kPiece = 1 << 20;

// Deterministic pseudo-random bytes (xorshift), the same in every run.
std::vector<uint8_t> RandomPiece() {
  std::vector<uint8_t> piece(kPiece);
  // The starting value must not be zero: xorshift would then yield zeros for ever.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  // Eight bytes a step fit exactly because kPiece is a multiple of 8.
  for (size_t i = 0; i < piece.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&piece[i], &x, 8);
  }
  return piece;
}

bool WritePieces(std::FILE* file, const std::vector<uint8_t>& piece, uint64_t bytes) {
  while (bytes > 0) {
    // The last piece is cut short: 2621440 bytes go out as 1048576, 1048576 and 524288.
    const size_t n = bytes < piece.size() ? static_cast<size_t>(bytes) : piece.size();
    if (std::fwrite(piece.data(), 1, n, file) != n) return false;
    bytes -= n;
  }
  return true;
}

bool Command(int32_t id, int32_t bufferId) {
  const uint8_t data[2] = {0, 0};
  return ScanLibraryBinding::Instance().scanWriteBuffer(id, data, 1, bufferId, 0, 2) == 0;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pellamar-bench-XXXXXX";
  // mkdtemp replaces the Xs in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool WritePartFile(const std::string& path, const std::string& name, uint64_t contentBytes) {
  const std::vector<uint8_t> piece = RandomPiece();
  uint32_t crc = 0;
  // The header precedes the content and holds its checksum, so the same pieces go through the
  // checksum before anything is written.
  for (uint64_t left = contentBytes; left > 0;) {
    const size_t n = left < piece.size() ? static_cast<size_t>(left) : piece.size();
    crc = qelsim::Crc32Update(crc, piece.data(), n);
    left -= n;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  char header[256];
  const int length =
      std::snprintf(header, sizeof header, "#QELPART;name=%s;build=12100;size=%llu;crc32=%08x\n",
                    name.c_str(), static_cast<unsigned long long>(contentBytes), crc);
  const bool ok =
      std::fwrite(header, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length) &&
      WritePieces(file, piece, contentBytes);
  // fclose comes first in the condition: the file is closed even after a failed write, and a
  // failure to flush counts too.
  return std::fclose(file) == 0 && ok;
}

bool WriteImageWithoutMarker(const std::string& path, uint64_t bytes) {
  const std::vector<uint8_t> piece = RandomPiece();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const char firstLine[] = "FLASH IMAGE 121000\n";
  // The terminating null is left out; the line adds 19 bytes to the size asked for.
  const bool ok = std::fwrite(firstLine, 1, sizeof firstLine - 1, file) == sizeof firstLine - 1 &&
                  WritePieces(file, piece, bytes);
  return std::fclose(file) == 0 && ok;
}

BenchEngine::BenchEngine()
    : engine(EngineEnvironment{&profile, &SystemClock(), &prompts, &ScanLibraryBinding::Instance(),
                               nullptr}) {
  engine.notifyWindow = &window;
}

SimScanner::SimScanner(const std::string& dir) {
  const std::string config = dir + "/sim.json";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the library is opened.
  std::ofstream(config) << R"({"scanners": [{"name": "bench", "serialNumber": "BENCH0000001",
    "reinitialises": false, "bootSeconds": 0, "wantsDateRecord": false}]})";
  setenv(kScanLibraryVariable, PELLAMAR_SIM_LIBRARY, 1);
  setenv("QEL_SCAN_SIM_CONFIG", config.c_str(), 1);
  setenv("QEL_SCAN_SIM_STATE", (dir + "/state.json").c_str(), 1);

  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  int32_t alreadyOpen = 0;
  if (lib.scanOpenLib() != 0) {
    problem_ = "the simulator library does not open: " + lib.LoadError();
  } else if (lib.scanGetNextScanner(&id_, &alreadyOpen, 1) != 0) {
    problem_ = "the simulator shows no scanner";
  } else if (alreadyOpen == 0 && lib.scanOpenScanner(id_) != 0) {
    problem_ = "the simulated scanner does not open";
  } else if (!Command(id_, 0x80) || !Command(id_, 0x86)) {
    problem_ = "the simulated scanner refuses download mode";
  }
}

SimScanner::~SimScanner() {
  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  if (!lib.IsLoaded()) return;
  lib.scanCloseScanner(id_);
  lib.scanCloseLib();
}

bool SimScanner::StartPart() { return Command(id_, 0x87); }

// The buffer needs room for 128 bytes; after a successful read its first byte must be 0.
bool SimScanner::FinishPart(uint8_t* statusBuffer) {
  return ScanLibraryBinding::Instance().scanReadBuffer(id_, statusBuffer, 1, 0x80, 0, 128) == 0 &&
         statusBuffer[0] == 0;
}

}  // namespace pellamar::bench
