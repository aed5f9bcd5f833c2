// The simulator's part file header and the check of a part file as it streams in: the same
// verdict whatever the chunks, the one a whole-file reading gives, a header that survives being
// written again, and a part that, once installed, leaves a state the state file can keep.
//
// Input: a chunking seed byte, then the part file.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "sim/cp1252.h"
#include "sim/crc32.h"
#include "sim/part_receiver.h"
#include "sim/scanner_state.h"
#include "sim/virtual_scanner.h"

namespace pellamar::fuzz {
namespace {

using qelsim::PartHeader;
using qelsim::PartReceiver;

constexpr std::string_view kMarker = "HWSETTINGS=SU";
constexpr size_t kMaxHeader = 512;

bool SameHeader(const PartHeader& a, const PartHeader& b) {
  return a.name == b.name && a.build == b.build && a.size == b.size && a.crc32 == b.crc32 &&
         a.text == b.text;
}

std::string Describe(const PartReceiver::Result& r) {
  return std::string(r.ok ? "ok" : "refused (" + r.reason + ")") + ", " +
         std::to_string(r.received) + " bytes, flash " + (r.flashImage ? "yes" : "no");
}

// The last "key=digits" of key in the line's fields before any "text=", as a number's text
// without leading zeros; empty when there is none.
std::string LastDigits(const std::string& line, const std::string& key) {
  std::string found;
  for (size_t at = line.find(';'); at != std::string::npos && at + 1 < line.size();
       at = line.find(';', at + 1)) {
    if (line.compare(at + 1, 5, "text=") == 0) break;
    if (line.compare(at + 1, key.size() + 1, key + "=") != 0) continue;
    const size_t start = at + key.size() + 2;
    const size_t end = std::min(line.find(';', start), line.size());
    found = line.substr(start, end - start);
    found.erase(0, std::min(found.find_first_not_of('0'), found.size() - 1));
  }
  return found;
}

void CheckHeaderRoundTrip(const std::string& line) {
  PartHeader header;
  if (!qelsim::ParsePartHeader(line, header)) return;
  // The numbers are the digits written, never a value that wrapped around.
  FUZZ_CHECK(std::to_string(header.build) == LastDigits(line, "build") &&
                 std::to_string(header.size) == LastDigits(line, "size"),
             "numbers of " + Quote(line));
  FUZZ_CHECK(IsUtf8(header.name) && IsUtf8(header.text), "header texts are not UTF-8");
  FUZZ_CHECK(!header.name.empty() && header.name.find(';') == std::string::npos,
             "name " + Quote(header.name));
  const std::string written = qelsim::FormatPartHeader(header);
  PartHeader again;
  FUZZ_CHECK(qelsim::ParsePartHeader(written, again), "written header does not parse: " + Quote(written));
  FUZZ_CHECK(SameHeader(header, again), "header changed: " + Quote(line) + " -> " + Quote(written));
  FUZZ_CHECK(qelsim::FormatPartHeader(again) == written, "header written differently");
}

// The verdict on the whole file at once, from the format's description.
PartReceiver::Result Expected(const std::string& file) {
  PartReceiver::Result r;
  const size_t lineFeed = file.find('\n');
  if (lineFeed == std::string::npos) {
    r.reason = "no header line";
    r.received = 0;
    return r;
  }
  std::string line = file.substr(0, lineFeed);
  const bool tooLong = line.size() > kMaxHeader;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The line is 8-bit text; the header's texts are UTF-8.
  line = qelsim::Cp1252ToUtf8(line);
  const std::string content = file.substr(lineFeed + 1);
  r.received = content.size();
  PartHeader header;
  const bool valid = !tooLong && qelsim::ParsePartHeader(line, header);
  if (valid) r.header = header;
  const uint32_t crc = qelsim::Crc32Update(
      0, reinterpret_cast<const uint8_t*>(content.data()), content.size());
  r.ok = valid && header.size == content.size() && header.crc32 == crc;
  const size_t marker = content.find(kMarker);
  if (marker != std::string::npos && marker + kMarker.size() + 2 <= content.size()) {
    r.flashImage = true;
    r.hardware[0] = content[marker + kMarker.size()];
    r.hardware[1] = content[marker + kMarker.size() + 1];
  }
  return r;
}

void CheckResult(const PartReceiver::Result& got, const PartReceiver::Result& want,
                 const char* how) {
  const std::string what = std::string(how) + ": " + Describe(got) + ", expected " + Describe(want);
  FUZZ_CHECK(got.ok == want.ok && got.received == want.received && got.flashImage == want.flashImage,
             what);
  FUZZ_CHECK(got.ok || !got.reason.empty(), what);
  FUZZ_CHECK(!got.ok || got.reason.empty(), what);
  if (got.flashImage) {
    FUZZ_CHECK(got.hardware[0] == want.hardware[0] && got.hardware[1] == want.hardware[1],
               what + ", letters");
  }
  if (want.ok) FUZZ_CHECK(SameHeader(got.header, want.header), what + ", header");
}

// Sends the file to a scanner in part-file mode and installs it; the state must stay writable.
void CheckInstalled(const std::string& file, const PartReceiver::Result& expected) {
  qelsim::ScannerConfig config;
  config.name = "fuzz";
  config.reinitialises = false;
  config.installSecondsPerPart = 0;
  config.productId = "00-SUD-A05";  // a flash image puts its letters into a set model
  int32_t nextId = 10;
  qelsim::VirtualScanner::Settings settings;
  settings.accessCode = "QEL-MAC-ACCESS-CODE1";
  settings.unitLockPath = ScratchFolder() + "part.lock";
  settings.nextId = &nextId;
  qelsim::VirtualScanner scanner(config, qelsim::InitialState(config), 1, settings);
  scanner.Advance(0);
  const uint8_t command[2] = {0, 0};
  FUZZ_CHECK(scanner.WriteBuffer(command, 1, 0x86, 0, 2) == 0, "no download mode");
  FUZZ_CHECK(scanner.WriteBuffer(command, 1, 0x87, 0, 2) == 0, "no part transfer");
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  for (size_t at = 0; at < file.size(); at += 4096) {
    scanner.WriteBuffer(bytes + at, 1, 0x85, 0, static_cast<int32_t>(std::min<size_t>(4096, file.size() - at)));
  }
  uint8_t status[128];
  scanner.ReadBuffer(status, 1, 0x80, 0, sizeof status);
  // Nothing sent is no part, and no error either.
  FUZZ_CHECK((status[0] == 0) == (expected.ok || file.empty()), "scanner's verdict on the part");
  scanner.WriteBuffer(command, 1, 0x82, 0, 2);
  scanner.Advance(1);

  const qelsim::ScannerState& state = scanner.state();
  if (expected.ok) {
    bool installed = false;
    for (const qelsim::InstalledPart& part : state.parts) installed = installed || part.name == expected.header.name;
    FUZZ_CHECK(installed, "part " + Quote(expected.header.name) + " not installed");
  }
  std::string text;
  try {
    text = qelsim::StateToJson(state).dump();
  } catch (const nlohmann::json::exception& e) {
    FUZZ_CHECK(false, std::string("state cannot be written: ") + e.what());
  }
  qelsim::ScannerState back;
  FUZZ_CHECK(qelsim::StateFromJson(nlohmann::json::parse(text), back) &&
                 qelsim::StateToJson(back) == qelsim::StateToJson(state),
             "state not read back: " + text);
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar::fuzz;
  FuzzInput input(data, size);
  uint32_t seed = input.Byte() | 1u;
  const std::string file = input.Rest();
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());

  CheckHeaderRoundTrip(qelsim::Cp1252ToUtf8(file.substr(0, file.find('\n'))));
  const PartReceiver::Result expected = Expected(file);

  PartReceiver whole;
  whole.Feed(bytes, file.size());
  const bool complete = whole.Complete();
  CheckResult(whole.Finish(), expected, "in one piece");
  FUZZ_CHECK(!complete || expected.received >= expected.header.size, "complete too early");
  FUZZ_CHECK(!whole.Active(), "a finished receiver is still active");

  // The same file in chunks of 0 to 31 bytes, the same receiver used again.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t at = 0; at < file.size();) {
      seed = seed * 1103515245u + 12345u;
      const size_t chunk = std::min<size_t>((seed >> 16) % 32, file.size() - at);
      whole.Feed(bytes + at, chunk);
      at += chunk;
    }
    CheckResult(whole.Finish(), expected, "in chunks");
  }
  CheckInstalled(file, expected);
  return 0;
}
