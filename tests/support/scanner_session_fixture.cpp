/*
 * Brings one simulated scanner to a chosen point of an update and then reads back the buffer
 * traffic that follows. Start must come first, because the other steps use the simulator and
 * scanner id it sets. Each setup step ends by clearing the log, so a test sees only its own calls.
 * The assertions here leave only the step they stand in, so a test continues after a failed one
 * unless it checks.
 */
#include "support/scanner_session_fixture.h"

#include <gtest/gtest.h>

#include "download/release_info.h"

namespace pellamar {

using nlohmann::json;

void ScannerSessionTest::Start(const json& changes) {
  if (sim) {
    sim.reset();
    ResetEngine();
  }
  json scanner = SimFixture::Scanner(kScannerName, {{"reinitialises", false}});
  // Replaces whole top-level values, so a nested object in changes is not merged.
  // {"reinitialises": true} overrides the default above.
  scanner.update(changes);
  sim = std::make_unique<SimFixture>(SimFixture::Config({scanner}), &clock);
  ASSERT_TRUE(sim->OpenFirstScanner(&id));
  ASSERT_TRUE(Command(0x80));
  Forget();
}

void ScannerSessionTest::EnterPackageMode(const json& shape) {
  engine().packageFolder = sim->WritePackage("package", shape);
  ASSERT_EQ(SendReleaseInfo(engine(), id, work.data()), 1) << engine().messageText;
  ASSERT_EQ(SendAdditionalInfo(engine(), id, work.data()), 1) << engine().messageText;
  ASSERT_TRUE(Command(0x81, 1));
  Forget();
}

void ScannerSessionTest::EnterPartsMode(const json& shape) {
  // Only folder is set; the engine's packageFolder stays as it was.
  folder = sim->WritePackage("package", shape);
  ASSERT_TRUE(Command(0x86));
  Forget();
}

bool ScannerSessionTest::Command(int32_t bufferId, uint8_t second) {
  return sim->Command(id, bufferId, second);
}

void ScannerSessionTest::Forget() {
  sim->ClearLog();
  window.Clear();
}

std::vector<json> ScannerSessionTest::BufferCalls() const { return sim->BufferCalls(); }

std::vector<std::string> ScannerSessionTest::Exchanges() const { return sim->BufferExchanges(); }

std::vector<int> ScannerSessionTest::WriteLengths(int bufferId) const {
  std::vector<int> lengths;
  for (const json& e : BufferCalls()) {
    // The result is not looked at, so a refused write in the log counts too.
    if (e["op"] == "scanWriteBuffer" && e["buffer"] == bufferId) lengths.push_back(e["length"]);
  }
  return lengths;
}

int ScannerSessionTest::Reads(int bufferId) const {
  int count = 0;
  for (const json& e : BufferCalls()) {
    count += e["op"] == "scanReadBuffer" && e["buffer"] == bufferId;
  }
  return count;
}

std::vector<int> ScannerSessionTest::WriteSequence() const {
  std::vector<int> ids;
  for (const json& e : BufferCalls()) {
    // Reads between two writes do not end a run: write 0x88, read 0x80, write 0x88, write 0x85
    // gives 0x88, 0x85. An id returns to the list after a write to another buffer.
    if (e["op"] == "scanWriteBuffer" && (ids.empty() || ids.back() != e["buffer"])) {
      ids.push_back(e["buffer"]);
    }
  }
  return ids;
}

json ScannerSessionTest::Info() const { return sim->ScannerInfo(kScannerName); }

}  // namespace pellamar
