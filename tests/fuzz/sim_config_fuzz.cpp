// The simulator's config file: any text either parses into values within their limits or gives a
// reason and a line; a fleet that parses answers records that the program reads back as the
// config wrote them.
//
// Input: the config text.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/text_codec.h"
#include "scanner/inquiry_pages.h"
#include "service/device_details.h"
#include "sim/config.h"
#include "sim/cp1252.h"
#include "sim/scanner_state.h"
#include "sim/virtual_scanner.h"

namespace pellamar::fuzz {
namespace {

using qelsim::ScannerConfig;

// Limits are set in bytes of the 8-bit records, not of the UTF-8 config: an e with an acute accent
// is two bytes there and one here.
size_t Bytes8(const std::string& text) { return qelsim::Utf8ToCp1252(text).size(); }

// A text that reaches a record unchanged: representable in 8 bits and without a zero.
bool Plain(const std::string& text) {
  // A character outside the 8-bit set does not come back from the round trip as itself, so the
  // comparison fails and the caller skips its check.
  return text.find('\0') == std::string::npos &&
         qelsim::Cp1252ToUtf8(qelsim::Utf8ToCp1252(text)) == text;
}

// Restates by hand the limits that ParseConfig must keep. CheckRecords relies on them, for example
// when it works out a buffer size from the vendor entry size.
void CheckLimits(const qelsim::SimConfig& config) {
  FUZZ_CHECK(config.scanners.size() <= qelsim::kMaxFleet, "fleet size");
  FUZZ_CHECK(Bytes8(config.accessCode) == 20, "access code " + Quote(config.accessCode));
  FUZZ_CHECK(config.timeScale >= 1e-3 && config.timeScale <= 1e6, "time scale");
  std::vector<std::string> names;
  for (const ScannerConfig& s : config.scanners) {
    FUZZ_CHECK(!s.name.empty() && Bytes8(s.name) <= 64, "name " + Quote(s.name));
    for (const std::string& other : names) FUZZ_CHECK(other != s.name, "name twice " + Quote(s.name));
    names.push_back(s.name);
    FUZZ_CHECK(Bytes8(s.inquiryVendor) <= 8 && Bytes8(s.inquiryProduct) <= 16, "inquiry texts");
    FUZZ_CHECK(s.identityPage == "C0" || s.identityPage == "FF" || s.identityPage == "none",
               "identity page " + Quote(s.identityPage));
    FUZZ_CHECK(s.identityLength >= 0 && s.identityLength <= 251, "identity length");
    FUZZ_CHECK(Bytes8(s.serialNumber) <= 12, "serial number " + Quote(s.serialNumber));
    FUZZ_CHECK(Bytes8(s.productId) <= 16, "product id " + Quote(s.productId));
    // Entry size and vendor count each travel in one byte at the head of the list, hence 255. An
    // entry of 2 still holds one character and its zero.
    FUZZ_CHECK(s.vendorEntrySize >= 2 && s.vendorEntrySize <= 255 && s.vendors.size() <= 255,
               "vendor list shape");
    for (const std::string& v : s.vendors) {
      // Strictly less, which leaves a byte for the closing zero: an entry of 9 takes 8 characters.
      FUZZ_CHECK(Bytes8(v) < static_cast<size_t>(s.vendorEntrySize), "vendor " + Quote(v));
    }
    FUZZ_CHECK(Bytes8(s.vendor) < static_cast<size_t>(s.vendorEntrySize), "vendor " + Quote(s.vendor));
    FUZZ_CHECK(s.parts.size() <= 20, "part count");
    for (const qelsim::PartConfig& p : s.parts) {
      FUZZ_CHECK(!p.name.empty() && Bytes8(p.name) + Bytes8(p.text) <= 78, "part " + Quote(p.name));
    }
    FUZZ_CHECK(Bytes8(s.firmware.suffix) <= 39 && Bytes8(s.firmware.buildId) <= 47 &&
                   Bytes8(s.previousBuild) <= 47,
               "firmware texts");
    const qelsim::NetworkConfig& n = s.network;
    FUZZ_CHECK(Bytes8(n.ip) <= 30 && Bytes8(n.hostName) <= 65, "network texts");
    FUZZ_CHECK(n.macSeparator == '-' || n.macSeparator == ':' || n.macSeparator == '.',
               "MAC separator");
  }
}

// Reads a record of exactly `size` bytes, so that the simulator writing past it is reported.
template <typename Read>
std::vector<uint8_t> Record(size_t size, int32_t& result, Read read) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  // The call's return value goes out through result, which each later Record call overwrites, so a
  // caller has to check it before reading the next record.
  result = read(buffer.get(), static_cast<int32_t>(size));
  return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

// The scanner's state as the state file keeps it: written and read back unchanged.
void CheckState(const qelsim::ScannerState& state) {
  std::string text;
  try {
    // dump throws when a string is not valid UTF-8, so a badly converted text shows up here.
    text = qelsim::StateToJson(state).dump();
  } catch (const nlohmann::json::exception& e) {
    FUZZ_CHECK(false, std::string("state cannot be written: ") + e.what());
  }
  qelsim::ScannerState back;
  FUZZ_CHECK(qelsim::StateFromJson(nlohmann::json::parse(text), back), "state not read back: " + text);
  FUZZ_CHECK(qelsim::StateToJson(back) == qelsim::StateToJson(state), "state changed: " + text);
  // Two letters that are written as the same JSON would pass the comparison above, so the letter
  // itself is compared as well.
  FUZZ_CHECK(back.boardLetter == state.boardLetter, "board letter changed in the state file");
}

// The scanner's records, read back through the program's own parsers.
void CheckRecords(const ScannerConfig& config, const std::string& accessCode,
                  const nlohmann::json& source) {
  // The scanner gets this counter by address through settings, so it is declared first and
  // outlives the scanner.
  int32_t nextId = 100;
  qelsim::VirtualScanner::Settings settings;
  settings.accessCode = accessCode;
  settings.unitLockPath = ScratchFolder() + "unit.lock";
  settings.nextId = &nextId;
  CheckState(qelsim::InitialState(config));
  qelsim::VirtualScanner scanner(config, qelsim::InitialState(config), 1, settings);
  scanner.Advance(0);
  int32_t result = 0;

  const auto inquiry = Record(kInquiryLength, result,
                              [&](uint8_t* b, int32_t n) { return scanner.Inquiry(b, n); });
  // Trailing spaces are cut off as padding before the comparison, so a product with spaces of its
  // own is left out. For a field of spaces only, find_last_not_of gives npos, and npos + 1 wraps
  // to 0, which leaves an empty text.
  if (Plain(config.inquiryProduct) && config.inquiryProduct.find(' ') == std::string::npos) {
    const std::string product = FieldText(inquiry.data() + 16, 16);
    FUZZ_CHECK(product.substr(0, product.find_last_not_of(' ') + 1) == config.inquiryProduct,
               "inquiry product " + Quote(product));
  }

  if (config.identityPage != "none") {
    const int32_t code = config.identityPage == "C0" ? kIdentityPage : kIdentityPageAlternative;
    const auto bytes = Record(kPageLength, result, [&](uint8_t* b, int32_t n) {
      return scanner.InquiryPage(b, n, code);
    });
    FUZZ_CHECK(result == 0, "identity page refused");
    PageBuffer page;
    std::memcpy(page.data(), bytes.data(), page.size());
    // A page shorter than its length byte says ends in zeros; the serial number needs its field.
    const int serialEnd = (code == kIdentityPage ? 129 : 132) + 12;
    // The 4 bytes before the counted part are added: the field ends at 141 on the C0 page, so
    // identityLength must reach 137, and at 144 on the other, so it must reach 140.
    if (Plain(config.serialNumber) && 4 + config.identityLength >= serialEnd) {
      FUZZ_CHECK(IdentitySerialNumber(page) == config.serialNumber,
                 "serial number " + Quote(IdentitySerialNumber(page)));
    }
    // The board letter is the config's letter as an 8-bit character, when the page is long
    // enough to hold it.
    if (config.identityLength >= 176 && source.contains("boardLetter") &&
        source["boardLetter"].is_string()) {
      // Read from the source JSON, not the parsed config, so the parser's own conversion is tested
      // too. Byte 179 is the last of 4 + 176 = 180.
      const std::string letter = qelsim::Utf8ToCp1252(source["boardLetter"].get<std::string>());
      // Without the cast a character such as 0xC4 would be negative where char is signed and could
      // not equal the page's byte.
      FUZZ_CHECK(page[179] == (letter.empty() ? 0 : static_cast<uint8_t>(letter[0])),
                 "board letter " + std::to_string(page[179]) + " for " + Quote(letter));
    }
  }

  if (config.network.present) {
    const auto bytes = Record(kPageLength, result, [&](uint8_t* b, int32_t n) {
      return scanner.InquiryPage(b, n, kNetworkPage);
    });
    PageBuffer page;
    std::memcpy(page.data(), bytes.data(), page.size());
    const NetworkPage parsed = ParseNetworkPage(page);
    if (Plain(config.network.ip)) {
      FUZZ_CHECK(parsed.ipAddress == config.network.ip, "IP address " + Quote(parsed.ipAddress));
    }
    if (Plain(config.network.hostName)) {
      FUZZ_CHECK(parsed.hostName == config.network.hostName, "host name " + Quote(parsed.hostName));
    }
    if (config.network.productId && Plain(*config.network.productId)) {
      FUZZ_CHECK(parsed.productId == *config.network.productId, "network product id");
    }
  }

  const auto model = Record(34, result, [&](uint8_t* b, int32_t n) {
    return scanner.ReadBuffer(b, 1, 0x90, 0, n);
  });
  if (Plain(config.productId)) {
    FUZZ_CHECK(FieldText(model.data(), 16) == config.productId, "model record product id");
  }

  const auto details = Record(kDeviceDetailsSize, result, [&](uint8_t* b, int32_t n) {
    return scanner.ReadBuffer(b, 1, 0x90, 0, n);
  });
  // The entry stays at its defaults, since only the part lines, which come from the details, are
  // looked up.
  ScannerEntry entry;
  const std::string report = BuildDeviceDetailsReport(entry, details.data());
  for (const qelsim::PartConfig& part : config.parts) {
    if (Plain(part.name) && Plain(part.text)) {
      // A part "main" with text "1.0" has to appear as "main:", a line break, three spaces, "1.0"
      // and a line break.
      FUZZ_CHECK(report.find(part.name + ":\r\n   " + part.text + "\r\n") != std::string::npos,
                 "part " + Quote(part.name) + " missing in the report");
    }
  }

  const size_t listSize = 2 + static_cast<size_t>(config.vendorEntrySize) * config.vendors.size();
  const auto vendors = Record(listSize, result, [&](uint8_t* b, int32_t n) {
    return scanner.ReadBuffer(b, 1, 0x91, 0, n);
  });
  FUZZ_CHECK(vendors[0] == config.vendorEntrySize && vendors[1] == config.vendors.size(),
             "vendor list header");
  for (size_t i = 0; i < config.vendors.size(); ++i) {
    if (!Plain(config.vendors[i])) continue;
    // Entry i starts after the two header bytes: with an entry size of 32, entry 2 is at 2 + 64 =
    // 66.
    const std::string text =
        FieldText(vendors.data() + 2 + i * static_cast<size_t>(config.vendorEntrySize),
                  static_cast<size_t>(config.vendorEntrySize));
    FUZZ_CHECK(text == config.vendors[i], "vendor " + Quote(text));
  }

  const auto serial = Record(12, result, [&](uint8_t* b, int32_t n) {
    return scanner.ReadBuffer(b, 1, 0x28, 0, n);
  });
  if (Plain(config.serialNumber)) {
    // Twelve characters fill the record with no closing zero, so the width given to FieldText has
    // to end the text.
    FUZZ_CHECK(FieldText(serial.data(), 12) == config.serialNumber, "serial number record");
  }
  const auto status = Record(128, result, [&](uint8_t* b, int32_t n) {
    return scanner.ReadBuffer(b, 1, 0x80, 0, n);
  });
  if (Plain(config.firmware.suffix)) {
    FUZZ_CHECK(FieldText(status.data() + 48, 40) == config.firmware.suffix, "suffix in status");
  }
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar::fuzz;
  static const bool defaultFleetParses = [] {
    qelsim::SimConfig config;
    qelsim::ConfigProblem problem;
    return qelsim::ParseConfig(qelsim::DefaultFleetText(), config, problem);
  }();
  FUZZ_CHECK(defaultFleetParses, "the built-in fleet does not parse");

  // Built with an explicit size because the input can hold zeros and need not end in one.
  const std::string text(reinterpret_cast<const char*>(data), size);
  qelsim::SimConfig config;
  qelsim::ConfigProblem problem;
  if (!qelsim::ParseConfig(text, config, problem)) {
    FUZZ_CHECK(!problem.reason.empty(), "a refused config without a reason");
    size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    FUZZ_CHECK(problem.line >= 0 && static_cast<size_t>(problem.line) <= lines,
               "problem line " + std::to_string(problem.line) + " of " + std::to_string(lines));
    return 0;
  }
  CheckLimits(config);
  // Nothing is caught here: parse throws on text that is not JSON, so a config that ParseConfig
  // accepts but this parser refuses ends the run.
  const nlohmann::json root = nlohmann::json::parse(text);
  // Four scanners at most keep a run short, and index i pairs each parsed scanner with its own
  // source object.
  for (size_t i = 0; i < config.scanners.size() && i < 4; ++i) {
    CheckRecords(config.scanners[i], config.accessCode, root["scanners"][i]);
  }
  return 0;
}
