// Peak resident memory of a process that sends one part file of the given size (MiB) with
// SendFile to the simulator. Prints the peak in KiB; run it for a small and a large part and
// compare: the difference is what grows with the file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "download/file_transfer.h"

namespace {

// VmHWM of /proc/self/status in KiB; 0 when unknown.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pellamar;
  using namespace pellamar::bench;
  const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (mib <= 0) {
    std::cerr << "usage: " << argv[0] << " <part size in MiB>\n";
    return 2;
  }
  TempDir dir;
  const std::string part = dir.File("main.qel");
  if (dir.path().empty() || !WritePartFile(part, "main.qel", static_cast<uint64_t>(mib) << 20)) {
    std::cerr << "cannot write the part file\n";
    return 1;
  }
  auto scanner = std::make_unique<SimScanner>(dir.path());
  if (!scanner->problem().empty()) {
    std::cerr << scanner->problem() << "\n";
    return 1;
  }
  BenchEngine engine;
  std::vector<uint8_t> workBuffer(kWorkBufferSize);
  int32_t cancelled = 0;
  if (!scanner->StartPart() ||
      SendFile(engine.engine, scanner->id(), workBuffer.data(), part, &cancelled) != 1) {
    std::cerr << "SendFile failed: " << engine.engine.messageText << "\n";
    return 1;
  }
  std::printf("%ld\n", PeakResidentKiB());
  return 0;
}
