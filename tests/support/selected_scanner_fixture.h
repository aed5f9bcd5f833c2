// A test with one simulated scanner as a service job holds it: entered into the scanner table by
// the search, selected, and open under the job's identifier.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scanner_session_fixture.h"

namespace pellamar {

// Use with TEST_F (or derive a fixture of the test file's own). A test that wants a fault-injecting
// library in front of the simulator sets scanLibrary before StartSelected.
class SelectedScannerTest : public ScannerSessionTest {
 protected:
  // Start(changes), then a search fills scanners[0]; that scanner is selected and open once more
  // under id, with scannerOpen set. Ends with Forget().
  void StartSelected(const nlohmann::json& changes = nlohmann::json::object());

  ScannerEntry& Entry() { return engine().SelectedEntry(); }
  // The bytes of the writes to bufferId as upper-case hexadecimal texts, in order (the simulator
  // keeps the bytes of writes of up to 64 bytes).
  std::vector<std::string> WrittenData(int bufferId) const;
  // Every operation the simulator logged, in order ("scanOpenScanner", "scanWriteBuffer" ...).
  std::vector<std::string> Operations() const;
};

// The hexadecimal text of an 8-bit text, as the simulator's log shows written bytes.
std::string HexOf(const std::string& bytes);

}  // namespace pellamar
