// The records read from a selected scanner: the device status record and its error texts with
// the version verdict, the model record, the vendor list, the serial number read-back, the
// detailed device information report and the package check, through a library that answers
// from the input.
//
// Input: the selected scanner's entry and the MAC settings, then operations (one byte each, with
// what they need) until the input ends; the library's answers are read in between.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firmware/firmware_version.h"
#include "fuzz_engine.h"
#include "fuzz_scan_library.h"
#include "platform/control_characters.h"
#include "platform/text_codec.h"
#include "scanner/device_status.h"
#include "scanner/package_support.h"
#include "scanner/qel_scan_api.h"
#include "service/device_details.h"
#include "service/mac_settings.h"
#include "service/model_settings.h"
#include "service/product_identity.h"

namespace pellamar::fuzz {
namespace {

// The id differs from the index of the selected entry, which is 0, so code that mixes the two up
// asks for another scanner.
constexpr int32_t kScanner = 3;

// room counts characters: a field of 40 bytes can take more than 40 bytes in UTF-8. The UTF-8 test
// comes first because CodePoints needs well-formed text.
bool Within(const std::string& text, size_t room) {
  return IsUtf8(text) && CodePoints(text) <= room;
}

// "<prefix>(XXXX)!" with at least four upper-case hexadecimal digits.
bool IsAscText(const std::string& text, const std::string& prefix) {
  if (!text.starts_with(prefix + "(") || !text.ends_with(")!")) return false;
  // The 3 covers "(" and ")!". "Read Status Error (0104)!" has 25 characters and a prefix of 18,
  // which leaves 4 digits. The tests above guarantee at least those three characters, so the
  // subtraction cannot wrap around.
  const std::string digits = text.substr(prefix.size() + 1, text.size() - prefix.size() - 3);
  return digits.size() >= 4 && digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The 8-bit text at the start of bytes, up to the first zero or `room`.
std::string Text8(const uint8_t* bytes, size_t room) {
  // room is tested before the byte is read, so a field filled to its end without a zero is not
  // overrun.
  size_t length = 0;
  while (length < room && bytes[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Follows one status read through its three outcomes (the read fails, the record reports a device
// error, the record is good), then runs the version check on the same record. A device error does
// not end the check, so the version check also sees such records.
void CheckStatus(DownloadEngine& engine, FuzzScanLibrary& library, FuzzInput& input,
                 FuzzPrompts& prompts) {
  const std::string fileName = AsTyped(input.Text(40));
  // Exactly the record's size, so that a read past it is reported.
  std::unique_ptr<uint8_t[]> record(new uint8_t[kStatusRecordSize]);
  // A marker that shows whether ReadDeviceStatus wrote a message; a good status must leave it
  // alone.
  engine.messageText = "untouched";
  const bool read = ReadDeviceStatus(record.get(), engine, kScanner, fileName);
  const FuzzScanLibrary::Read& answer = library.lastRead();
  // Here any answer but QEL_SCAN_OK is a failure, and the text must carry the code; CheckSerial
  // also lets a short record through.
  if (answer.result != QEL_SCAN_OK) {
    FUZZ_CHECK(!read && IsAscText(engine.messageText, "Read Status Error "),
               "status read failure: " + Quote(engine.messageText));
    return;
  }
  const DeviceStatus status(record.get());
  // A record that arrived in full still gives false when it carries an error code.
  FUZZ_CHECK(read == (status.errorCode() == 0), "status read result");
  if (read) {
    FUZZ_CHECK(engine.messageText == "untouched", "a good status changed the message");
  } else {
    FUZZ_CHECK(engine.messageText == DeviceErrorText(status.errorCode(), fileName) &&
                   !engine.messageText.empty() && IsUtf8(engine.messageText),
               "error text " + Quote(engine.messageText));
    // Error 7 is the one whose text names the file, with "_UNKNOWN_" in place of an empty name.
    if (status.errorCode() == 7) {
      FUZZ_CHECK(engine.messageText.find(fileName.empty() ? "_UNKNOWN_" : fileName) !=
                     std::string::npos,
                 "error 7 without the file name");
    }
  }
  // The two suffixes are neighbouring fields of 40 bytes, at 48 to 87 and 88 to 127. A suffix
  // filling its field has no zero byte and must still stop at its end.
  FUZZ_CHECK(Within(status.scannerSuffix(), 40) &&
                 status.scannerSuffix() == Cp1252ToUtf8(Text8(record.get() + 48, 40)),
             "scanner suffix " + Quote(status.scannerSuffix()));
  FUZZ_CHECK(Within(status.packageSuffix(), 40) &&
                 status.packageSuffix() == Cp1252ToUtf8(Text8(record.get() + 88, 40)),
             "package suffix " + Quote(status.packageSuffix()));

  // The version verdict on this record.
  engine.wizardMode = input.Byte() < 0x20 ? 1 : 0;
  engine.automaticMode = input.Bool() ? 1 : 0;
  engine.overwriteNewer = input.Bool() ? 1 : 0;
  const int boxes = prompts.boxes();
  // 7 is a marker: CheckFirmwareVersion may leave each flag alone or set it to 1, and any other
  // value fails.
  int32_t versionResult = 7;
  int32_t rebootRequired = 7;
  const VersionDecision result = CheckFirmwareVersion(
      engine, kScanner, record.get(), input.Bool() ? 1 : 0, &versionResult, &rebootRequired);
  FUZZ_CHECK(versionResult == 7 || versionResult == 1, "version flag");
  FUZZ_CHECK(rebootRequired == 7 || rebootRequired == 1, "reboot flag");
  FUZZ_CHECK(IsUtf8(engine.messageText), "version text is not UTF-8");
  if (engine.wizardMode != 0) {
    FUZZ_CHECK(result == VersionDecision::kDownload, "the wizard always goes on");
    return;
  }
  const uint8_t verdict = status.firmwareStatus();
  // Verdicts up to kFirmwareInvalid are known and must not fail; every higher one must, with its
  // number in the text.
  FUZZ_CHECK((result == VersionDecision::kFailed) == (verdict > kFirmwareInvalid),
             "unknown verdict " + std::to_string(verdict));
  if (result == VersionDecision::kFailed) {
    FUZZ_CHECK(engine.messageText == "Unknown firmware status (" + std::to_string(verdict) + ")!",
               "unknown verdict text " + Quote(engine.messageText));
  }
  if (engine.automaticMode != 0) {
    // Compares the number of message boxes with the count taken before the call, since earlier
    // operations of the same run may have shown some.
    FUZZ_CHECK(prompts.boxes() == boxes, "the automatic mode asked");
  }
}

// The result decides what may have been written: nothing for 0 and -2, at least the model record
// for 1. For -1 only the message is checked, as the failure may come before or after a write.
void CheckModel(DownloadEngine& engine, FuzzScanLibrary& library, FuzzInput& input) {
  // The model settings job itself, or a download (which asks only for an unset model).
  engine.job = input.Bool() ? JobKind::kModelSettings : JobKind::kPackage;
  engine.automaticMode = input.Bool() ? 1 : 0;
  // The library keeps the writes of all operations of the run, so this call's writes start at this
  // index.
  const size_t writesBefore = library.writes().size();
  engine.messageText.clear();
  const int result = ChangeModelSettings(engine, kScanner);
  FUZZ_CHECK(result >= -2 && result <= 1, "model result " + std::to_string(result));
  const auto& writes = library.writes();
  if (result == 0 || result == -2) {
    FUZZ_CHECK(writes.size() == writesBefore, "model settings wrote without an OK");
    return;
  }
  if (result == -1) {
    FUZZ_CHECK(!engine.messageText.empty() && IsUtf8(engine.messageText),
               "model failure without a text");
    return;
  }
  FUZZ_CHECK(writes.size() > writesBefore, "model settings wrote nothing");
  const FuzzScanLibrary::Write& model = writes[writesBefore];
  // 49 bytes are the tag (15), the product id (16) and the MAC text (18).
  FUZZ_CHECK(model.bufferId == 0x90 && model.data.size() == 49, "model record size");
  FUZZ_CHECK(std::memcmp(model.data.data(), "#QEL_PRODUCTID#", 15) == 0, "model record tag");
  const std::string productId = Text8(model.data.data() + 15, 16);
  // Text8 could return all 16 bytes; at most 15 means that a zero ends the field.
  FUZZ_CHECK(productId.size() <= 15, "product id without its terminator");
  // For the product id "AB" bytes 17 to 30 must be zero, so nothing from an earlier use of the
  // buffer goes out to the scanner.
  for (size_t i = 15 + productId.size(); i < 31; ++i) {
    FUZZ_CHECK(model.data[i] == 0, "product id field not zero-filled");
  }
  // "- none -" takes 8 bytes and the zeros fill the field up to 18.
  FUZZ_CHECK(std::memcmp(model.data.data() + 31, "- none -\0\0\0\0\0\0\0\0\0\0", 18) == 0,
             "MAC text field of the written record");
  const std::string& mac = engine.SelectedEntry().macAddressText;
  // 17 characters are six pairs and five separators. They are counted as code points because a
  // separator such as U+00E9 takes two bytes.
  FUZZ_CHECK(IsUtf8(mac) && CodePoints(mac) <= 17, "stored MAC text " + Quote(mac));
  // The MAC record is optional, but when present it directly follows the model record.
  if (writes.size() > writesBefore + 1) {
    const FuzzScanLibrary::Write& macRecord = writes[writesBefore + 1];
    FUZZ_CHECK(macRecord.bufferId == 0xF4 && macRecord.data.size() == kMacRecordSize,
               "MAC record size");
    MacSettings settings;
    // The MAC address is validated against these settings, so a MAC record may exist only if they
    // can be read.
    FUZZ_CHECK(ReadMacSettings(engine, settings), "MAC written with bad settings");
    // The access code follows the six address bytes, in the 8-bit code page.
    FUZZ_CHECK(std::memcmp(macRecord.data.data() + 6, Utf8ToCp1252(settings.accessCode).data(),
                           kMacAccessCodeLength) == 0,
               "access code in the MAC record");
    // The address bytes are the validated text's pairs, the first three one of the ranges.
    char text[3];
    // Two upper-case digits and the closing zero fill text. Upper case matters, as the ranges are
    // kept that way: byte 0x1B gives "1B".
    std::snprintf(text, sizeof text, "%02X", macRecord.data[0]);
    bool inRange = false;
    for (const MacRange& range : settings.ranges) inRange = inRange || range[0] == text;
    FUZZ_CHECK(inRange, "MAC address outside the ranges");
  }
}

// The answers given in the dialogs steer ChangeProductIdentity, so this checks what holds on every
// path: the range of the result, a readable message on failure, the vendor names offered and the
// form of each record written.
void CheckVendors(DownloadEngine& engine, FuzzScanLibrary& library, FuzzInput& input,
                  FuzzPrompts& prompts) {
  const size_t writesBefore = library.writes().size();
  engine.messageText.clear();
  const int result = ChangeProductIdentity(engine, kScanner);
  FUZZ_CHECK(result >= -2 && result <= 1, "identity result " + std::to_string(result));
  if (result == -1) {
    FUZZ_CHECK(!engine.messageText.empty() && IsUtf8(engine.messageText),
               "identity failure without a text");
  }
  (void)input;
  for (const std::string& vendor : prompts.lastVendorList()) {
    FUZZ_CHECK(Within(vendor, 255), "vendor entry " + Quote(vendor));
  }
  for (size_t i = writesBefore; i < library.writes().size(); ++i) {
    const FuzzScanLibrary::Write& write = library.writes()[i];
    // 0x91 is the vendor record, whose length varies and which must end in a zero byte. The only
    // other record allowed is the serial number, always 12 bytes.
    if (write.bufferId == 0x91) {
      FUZZ_CHECK(!write.data.empty() && write.data.back() == 0, "vendor record not terminated");
    } else {
      FUZZ_CHECK(write.bufferId == 0x29 && write.data.size() == 12, "serial record");
    }
  }
}

void CheckSerial(DownloadEngine& engine, FuzzScanLibrary& library, FuzzInput& input) {
  const std::string serial = AsTyped(input.Text(20));
  // A copy, because the call may change the entry and a failed one has to leave this value in
  // place.
  const std::string before = engine.SelectedEntry().serialNumber;
  const size_t writesBefore = library.writes().size();
  const int result = WriteSerialNumber(engine, kScanner, serial);
  // Cut after the conversion, so the limit is 12 characters of the 8-bit code page:
  // "ABCDEFGHIJKLMN" is written as "ABCDEFGHIJKL".
  std::string cut = Utf8ToCp1252(serial).substr(0, 12);
  // Exactly one write is made, whether or not the read-back then agrees.
  FUZZ_CHECK(library.writes().size() == writesBefore + 1, "serial number writes");
  const FuzzScanLibrary::Write& write = library.writes().back();
  FUZZ_CHECK(write.bufferId == 0x29 && write.data.size() == 12 &&
                 std::memcmp(write.data.data(), cut.data(), cut.size()) == 0,
             "serial record " + Quote(cut));
  const FuzzScanLibrary::Read& back = library.lastRead();
  // A short record still counts as an answer; the size test in the next line then decides whether
  // it can be compared.
  const bool readable = back.result == QEL_SCAN_OK || back.result == QEL_SCAN_SHORT_RECORD;
  // The comparison stops at the first zero, so an empty serial number matches any 12 bytes that
  // begin with zero.
  const bool same = readable && back.data.size() == 12 && Text8(back.data.data(), 12) == cut;
  FUZZ_CHECK(result == (same ? 1 : -1), "serial result " + std::to_string(result));
  const std::string& now = engine.SelectedEntry().serialNumber;
  if (result == 1) {
    // An empty serial number is stored as kNoneText, the text the entry also uses for a missing
    // one.
    FUZZ_CHECK(now == (cut.empty() ? std::string(kNoneText) : Cp1252ToUtf8(cut)),
               "stored serial " + Quote(now));
  } else {
    FUZZ_CHECK(now == before, "a failed write changed the serial number");
  }
}

// The report's lines, split at its CR LF line ends (the last one ends the report).
std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end = report.find("\r\n"); end != std::string::npos;
       end = report.find("\r\n", from)) {
    lines.push_back(report.substr(from, end - from));
    from = end + 2;
  }
  // Text after the last line end becomes a line too. "a\r\n\r\nb\r\n" gives "a", an empty line and
  // "b", with nothing added after the last CR LF.
  if (from < report.size()) lines.push_back(report.substr(from));
  return lines;
}

// A scanner's text as the report shows it: read within its field, control characters as '?'.
std::string Shown(const uint8_t* field, size_t size) {
  return ShowControlCharacters(Cp1252ToUtf8(Text8(field, size)));
}

// Builds the expected report from the record the library gave and from the entry, then compares
// line by line. The record holds the product id at 0, the MAC text at 16, the build at 34, twenty
// slots of 80 bytes from 82, and the previous build at 1682, which is 82 + 20 * 80.
void CheckDetails(DownloadEngine& engine, FuzzScanLibrary& library) {
  std::string report;
  const ScannerEntry& entry = engine.SelectedEntry();
  const bool read = ReadDeviceDetails(library, entry, report);
  FUZZ_CHECK(IsUtf8(report), "report is not UTF-8");
  if (!read) {
    FUZZ_CHECK(report == "Can't open selected scanner!" ||
                   report == "Unable to read scanner information!",
               "details failure " + Quote(report));
    return;
  }
  const std::vector<uint8_t>& record = library.lastRead().data;
  FUZZ_CHECK(record.size() == kDeviceDetailsSize, "details record size");
  FUZZ_CHECK(report.ends_with("\r\n"), "report without its last line end");

  // Read by position: each line where the report's layout puts it, whatever the scanner's texts
  // hold, and none of them with a line end or another control character of its own.
  const std::vector<std::string> lines = ReportLines(report);
  for (const std::string& line : lines) {
    // Masking a line again must change nothing. The layout's own tabs are in these lines, so this
    // also needs ShowControlCharacters to leave tabs alone.
    FUZZ_CHECK(ShowControlCharacters(line) == line, "control character in line " + Quote(line));
  }
  std::vector<std::string> expected = {
      "\t- Scanner Details -",
      "",
      "Product Type:\t" + ShowControlCharacters(entry.productName),
      "Product ID:\t" + ShowControlCharacters(entry.vendorName) + "-" + Shown(record.data(), 16),
      "Serial Number:\t" + ShowControlCharacters(entry.serialNumber)};
  // The lines for MAC address, IP address and host name are left out when their text is kNoneText,
  // which moves all later lines up; expected has to grow in the same order.
  const bool mac = FieldText(record.data() + 16, 18) != kNoneText;
  const bool ip = entry.ipAddress != kNoneText;
  const bool host = entry.hostName != kNoneText;
  if (mac) expected.push_back("MAC Address:\t" + Shown(record.data() + 16, 18));
  if (ip) expected.push_back("IP Address:\t" + ShowControlCharacters(entry.ipAddress));
  if (host) expected.push_back("IP Hostname:\t" + ShowControlCharacters(entry.hostName));
  const std::string previous = Shown(record.data() + 1682, 48);
  // An empty previous build shows as kNoneText, an empty current build as "00000".
  expected.push_back("Previous Build ID:\t" + (previous.empty() ? std::string(kNoneText) : previous));
  const std::string buildId = Shown(record.data() + 34, 48);
  expected.push_back("Build ID:\t\t" + (buildId.empty() ? std::string("00000") : buildId));
  expected.insert(expected.end(), {"", "Firmware Parts:", ""});
  // One part per slot whose first byte is set: its name line, then its text, which starts after
  // the name's zero byte and never reaches past the slot (a name filling the slot has none).
  for (size_t i = 0; i < 20; ++i) {
    const uint8_t* slot = record.data() + 82 + i * 80;
    if (slot[0] == 0) continue;
    // Measured in the record's bytes, not in the converted text, because it is used as an offset
    // into the slot.
    const size_t nameSize = Text8(slot, 80).size();
    // A name of 5 bytes puts the text at 6 with 74 bytes left. A name of 80 gives 81, cut to 80,
    // so no bytes are left and the text line is just its indent.
    const size_t textAt = std::min<size_t>(nameSize + 1, 80);
    expected.push_back(Shown(slot, 80) + ":");
    expected.push_back("   " + Shown(slot + textAt, 80 - textAt));
  }
  // Compared first, so that the loop below cannot index past the end of expected.
  FUZZ_CHECK(lines.size() == expected.size(), "report lines: " + std::to_string(lines.size()) +
                                                  ", expected " +
                                                  std::to_string(expected.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i] == expected[i], "line " + std::to_string(i) + ": " + Quote(lines[i]) +
                                            ", expected " + Quote(expected[i]));
  }
}

void CheckPackage(DownloadEngine& engine, FuzzScanLibrary& library, FuzzInput& input,
                  const std::string& packageFolder) {
  engine.packageFolder = input.Bool() ? packageFolder : packageFolder + "missing/";
  // Gives -1, 0 or 1. A negative index names no entry, so no stored verdict is looked for in that
  // case.
  const int32_t index = static_cast<int32_t>(input.Below(3)) - 1;
  // Taken before the call, so the difference tells how many records this check read.
  const int reads = library.Count("scanReadBuffer");
  const bool fits = CheckPackageSupport(engine, index, kScanner, input.Bool() ? 1 : 0);
  // The status record is the second read; a model that is not set yet needs no verdict.
  if (fits && library.Count("scanReadBuffer") == reads + 2 && index >= 0) {
    const std::vector<uint8_t>& status = library.lastRead().data;
    FUZZ_CHECK(status.size() == kStatusRecordSize &&
                   engine.scanners[static_cast<size_t>(index)].firmwareStatus == status[11],
               "verdict not stored");
  }
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar;
  using namespace pellamar::fuzz;
  // Made once per process and shared by all runs, since its content never changes.
  static const std::string packageFolder =
      ScratchPackage("records", "#BUILD=00012500\r\n#BRANCH=main\r\n#RELEASE=3.22\r\n");

  FuzzInput input(data, size);
  // The library reads its answers from the same input as the operations below, so the number of
  // bytes one operation uses decides where the next one starts.
  FuzzScanLibrary library(input);
  FuzzEngine fuzzEngine(input);
  // Without these values the MAC settings come from their defaults. They are written before Build
  // so that the engine starts from the finished profile.
  if (input.Bool()) {
    fuzzEngine.profile.WriteString(kSectionFactoryVersion, kKeyMacAccessCode, AsTyped(input.Text(24)));
    fuzzEngine.profile.WriteString(kSectionFactoryVersion, kKeyMacAddressRanges, AsTyped(input.Text(40)));
  }
  DownloadEngine& engine = fuzzEngine.Build(&library);
  engine.selectedScanner = 0;
  ScannerEntry& entry = engine.SelectedEntry();
  entry.scannerId = kScanner;
  entry.vendorName = Cp1252ToUtf8(input.Text(32));
  entry.serialNumber = input.Bool() ? std::string(kNoneText) : Cp1252ToUtf8(input.Text(12));
  entry.boardLetter = input.Byte();
  const char16_t separators[] = {u'-', u':', u'.', u'/', 0x00E9, 0};
  entry.macSeparator = separators[input.Below(6)];

  // At most 8 operations share one engine and library. The entry, the message and the list of
  // writes carry over, so each check compares with values taken at its own start.
  for (int operations = 0; operations < 8 && !input.Empty(); ++operations) {
    switch (input.Byte() % 6) {
      case 0: CheckStatus(engine, library, input, fuzzEngine.prompts); break;
      case 1: CheckModel(engine, library, input); break;
      case 2: CheckVendors(engine, library, input, fuzzEngine.prompts); break;
      case 3: CheckSerial(engine, library, input); break;
      case 4: CheckDetails(engine, library); break;
      default: CheckPackage(engine, library, input, packageFolder); break;
    }
  }
  // Holds for every mix of operations and failed answers: each path that opens a scanner has to
  // close it again.
  FUZZ_CHECK(library.openScanners().empty(), "a scanner left open");
  return 0;
}
