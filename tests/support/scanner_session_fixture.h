// A test with one simulated scanner open in an update session, for the download job's steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "download/file_transfer.h"
#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {

// Use with TEST_F (or derive a fixture of the test file's own). Start() builds a simulator with
// one scanner, kScannerName, on the test's virtual clock, opens it through ScanLibraryBinding as
// the tool does and sends command 0x80 (update session). The scanner stays present when switched
// into download mode (`reinitialises` false) unless the changes say otherwise.
//
// The read helpers see the simulator's command log since the last Forget(), which Start() and
// the Enter...Mode steps end with.
class ScannerSessionTest : public EngineTest {
 protected:
  static constexpr const char* kScannerName = "scanner-1";

  // (Re)starts the simulator with SimFixture::Scanner(kScannerName) and `changes` over its
  // top-level keys. A restart also builds a fresh engine.
  void Start(const nlohmann::json& changes = nlohmann::json::object());

  // The package job up to the transfer: engine().packageFolder holds a package written with
  // `shape` (SimFixture::WritePackage), its description and the date record are sent, and the
  // scanner is in download mode for it (0x81).
  void EnterPackageMode(const nlohmann::json& shape = nlohmann::json::object());
  // The part-files job up to the transfer: `folder` holds a package written with `shape`, and
  // the scanner is in download mode for single part files (0x86).
  void EnterPartsMode(const nlohmann::json& shape = nlohmann::json::object());

  // Writes the command record {0, second} to buffer bufferId of the scanner; true when accepted.
  bool Command(int32_t bufferId, uint8_t second = 0);
  // Clears the simulator's command log and the window's messages.
  void Forget();

  // The scanWriteBuffer and scanReadBuffer entries of the log, in order.
  std::vector<nlohmann::json> BufferCalls() const;
  // The same as short texts: "W88:7" (7 bytes written to buffer 0x88), "R80" (buffer 0x80 read).
  std::vector<std::string> Exchanges() const;
  // The lengths of the writes to bufferId, in order.
  std::vector<int> WriteLengths(int bufferId) const;
  // The number of reads of bufferId.
  int Reads(int bufferId) const;
  // The buffer ids of the writes in order, a run of the same id counted once.
  std::vector<int> WriteSequence() const;
  // The simulator's picture of the scanner (SimFixture::ScannerInfo).
  nlohmann::json Info() const;

  std::unique_ptr<SimFixture> sim;
  int32_t id = 0;           // the open scanner
  std::string folder;       // the package folder of EnterPartsMode, with a trailing '/'
  std::vector<uint8_t> work = std::vector<uint8_t>(kWorkBufferSize);  // the job's work buffer
};

}  // namespace pellamar
