/*
 * Brings a simulated scanner into the state a service job expects and reads the simulator's log
 * back as plain texts. StartSelected must run first; its closing Forget() keeps the setup out of
 * what a test examines afterwards.
 */
#include "support/selected_scanner_fixture.h"

#include <gtest/gtest.h>

#include "scanner/search_thread.h"

namespace pellamar {

using nlohmann::json;

void SelectedScannerTest::StartSelected(const json& changes) {
  Start(changes);
  DownloadEngine& e = engine();
  // The search opens and closes the scanners itself.
  ASSERT_EQ(e.scanLib().scanCloseScanner(id), 0);
  e.libraryOpen = 1;
  SearchThread(e);
  ASSERT_EQ(e.scannerCount, 1) << "the search did not take the scanner";
  e.selectedScanner = 0;
  // The handle from Start() was closed above; from here on id is the one the search entered in the
  // table.
  id = e.SelectedEntry().scannerId;
  ASSERT_EQ(e.scanLib().scanOpenScanner(id), 0);
  e.scannerOpen = 1;
  Forget();
}

std::vector<std::string> SelectedScannerTest::WrittenData(int bufferId) const {
  std::vector<std::string> data;
  for (const json& e : BufferCalls()) {
    if (e["op"] == "scanWriteBuffer" && e["buffer"] == bufferId) data.push_back(e.value("data", ""));
  }
  return data;
}

std::vector<std::string> SelectedScannerTest::Operations() const {
  std::vector<std::string> ops;
  // Kept in a named variable because the loop refers into it.
  const json picture = sim->Describe();
  for (const json& e : picture["log"]) ops.push_back(e["op"]);
  return ops;
}

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // A plain char may be negative and would index outside digits; as unsigned, 0xE9 gives 14 and
    // 9, "E9".
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace pellamar
