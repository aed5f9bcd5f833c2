// Speed figures: SendFile against a bare chunk loop, ReadFlashImageType against a bare block read.
// Prints "send_file_ratio <value>" and "flash_scan_ratio <value>" on standard output; the runs
// themselves go to standard error.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/figure_reporter.h"
#include "download/file_transfer.h"
#include "firmware/flash_image.h"
#include "platform/raw_file.h"
#include "scanner/scan_library_binding.h"

namespace pellamar::bench {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kPartBytes = 256 * kMiB;
constexpr uint64_t kImageBytes = 512 * kMiB;

// Members are initialised in the order written, so dir has to stay first: both paths are built
// from it. The scanner stays null until main has written the data files.
struct Setup {
  TempDir dir;
  std::string partPath = dir.File("main.qel");
  std::string imagePath = dir.File("flash-121000.qel");
  std::unique_ptr<SimScanner> scanner;
  BenchEngine engine;
  std::vector<uint8_t> workBuffer = std::vector<uint8_t>(kWorkBufferSize);
  std::vector<uint8_t> block = std::vector<uint8_t>(kFlashBlockSize);
};
// The benchmark functions receive nothing but the library's state, so they reach the shared data
// through this pointer. main sets it before the first run.
Setup* setup = nullptr;

uint64_t FileBytes(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<uint64_t>(size);
}

// StartPart comes before each transfer because the scanner has to expect a new part file every
// time. It is timed on both sides of the ratio.
void SendFileToSimulator(benchmark::State& state) {
  for (auto _ : state) {
    int32_t cancelled = 0;
    if (!setup->scanner->StartPart() ||
        SendFile(setup->engine.engine, setup->scanner->id(), setup->workBuffer.data(),
                 setup->partPath, &cancelled) != 1) {
      state.SkipWithError(("SendFile failed: " + setup->engine.engine.messageText).c_str());
      break;
    }
  }
  // Takes the size from the file, since the header line makes it longer than kPartBytes. The
  // resulting bytes_per_second is the rate FigureReporter keeps.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FileBytes(setup->partPath)));
}

// The same chunks of the same file through the library, with nothing around them.
void BareChunkLoop(benchmark::State& state) {
  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  uint8_t* buffer = setup->workBuffer.data();
  for (auto _ : state) {
    RawFile file;
    bool ok = setup->scanner->StartPart() && file.Open(setup->partPath);
    // ok is tested before the next read, so a refused chunk ends the loop at once and is reported
    // below.
    for (size_t n; ok && (n = file.Read(buffer, kChunkSize)) > 0;) {
      ok = lib.scanWriteBuffer(setup->scanner->id(), buffer, 1, 0x85, 0, static_cast<int32_t>(n)) ==
           0;
    }
    // The transfer buffer is free again by now and takes the status bytes. After a failure
    // FinishPart is skipped.
    if (!ok || !setup->scanner->FinishPart(buffer)) {
      state.SkipWithError("the bare chunk loop failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FileBytes(setup->partPath)));
}

// With no marker in the image, no early hit can shorten the scan. A reported marker therefore
// voids the run.
void ReadFlashImageTypeScan(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t first = 0, second = 0;
    if (ReadFlashImageType(setup->imagePath, &first, &second)) {
      state.SkipWithError("a marker was found in the marker-free image");
      break;
    }
  }
  // Leaves out the image's first line. BareBlockRead counts the same bytes, so the ratio is not
  // affected.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}

void BareBlockRead(benchmark::State& state) {
  for (auto _ : state) {
    RawFile file;
    if (!file.Open(setup->imagePath)) {
      state.SkipWithError("the image does not open");
      break;
    }
    // The first block that is not full ends the loop, be it the rest of the file or nothing.
    while (file.Read(setup->block.data(), kFlashBlockSize) == kFlashBlockSize) {
      benchmark::DoNotOptimize(setup->block.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}

}  // namespace
}  // namespace pellamar::bench

int main(int argc, char** argv) {
  using namespace pellamar::bench;
  Setup data;
  setup = &data;
  if (data.dir.path().empty() || !WritePartFile(data.partPath, "main.qel", kPartBytes) ||
      !WriteImageWithoutMarker(data.imagePath, kImageBytes)) {
    std::cerr << "cannot write the benchmark files\n";
    return 1;
  }
  data.scanner = std::make_unique<SimScanner>(data.dir.path());
  if (!data.scanner->problem().empty()) {
    std::cerr << data.scanner->problem() << "\n";
    return 1;
  }

  struct Entry {
    const char* name;
    void (*function)(benchmark::State&);
    int iterations;
    int repetitions;
  };
  // Iterations are fixed, so the amount of work is known: SendFile moves 2 x 256 MiB in each of 7
  // repetitions, 3.5 GiB in all, and ReadFlashImageType covers 4 x 512 MiB in each of 9, 18 GiB.
  const Entry entries[] = {
      {"SendFile", SendFileToSimulator, 2, 7},
      {"BareChunkLoop", BareChunkLoop, 2, 7},
      {"ReadFlashImageType", ReadFlashImageTypeScan, 4, 9},
      {"BareBlockRead", BareBlockRead, 4, 9},
  };
  for (const Entry& entry : entries) {
    // The names are the keys PrintRatio looks up below, so both places must change together. Real
    // time makes waiting for the file or the library count as well.
    benchmark::RegisterBenchmark(entry.name, entry.function)
        ->Iterations(entry.iterations)
        ->Repetitions(entry.repetitions)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }

  FigureReporter reporter;
  RunInterleaved(argc, argv, reporter);
  data.scanner.reset();

  // Both ratios are printed before the result is formed, so a missing first figure does not hide
  // the second.
  const bool sent = PrintRatio("send_file_ratio", reporter, "SendFile", "BareChunkLoop");
  const bool scanned =
      PrintRatio("flash_scan_ratio", reporter, "ReadFlashImageType", "BareBlockRead");
  return sent && scanned ? 0 : 1;
}
