/*
 * Checks the text report that describes a scanner, built from a fixed-size details record plus the
 * entry a search produced. The first half fills records by hand with Record and passes them
 * straight to BuildDeviceDetailsReport, so that field edges, empty slots and odd bytes can be
 * tried without a scanner. The second half runs ReadDeviceDetails against a simulated scanner and
 * compares both the text and the library calls: one open, one read, one close. There the scanner
 * must start closed, which StartClosed() arranges, because the read opens and closes it by itself.
 */
#include "service/device_details.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/selected_scanner_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// Buffer 0x90 is 144 in decimal, the form in which the faulty library's log shows it in the
// Refusals test.
constexpr int kDetailsBuffer = 0x90;
// The build ID starts at 34 and is 48 bytes wide, so the slots begin at 34 + 48 = 82.
constexpr size_t kSlotsAt = 82;
// Twenty slots, 0 to 19, fit between the build ID and the previous build ID: 82 + 20 * 80 = 1682,
// the offset PreviousBuildId() uses. Changing this size or kSlotsAt means moving that offset too.
constexpr size_t kSlotSize = 80;

// A detailed device information record, zero-filled, followed by guard bytes that a reader going
// past the record's end would take into the report.
class Record {
 public:
  static constexpr const char* kGuard = "PAST-THE-RECORD";

  // bytes_ is already allocated and zeroed when this body runs. The guard's 15 characters start
  // exactly at the record's end and leave the last of the 16 extra bytes zero, so a text read too
  // far picks up the guard and still ends inside the vector.
  Record() {
    std::memcpy(bytes_.data() + kDeviceDetailsSize, kGuard, std::strlen(kGuard));
  }
  // Raw bytes at offset; the record's zeros around them stay.
  Record& Put(size_t at, std::string_view raw) {
    // Nothing is bounds-checked and no terminator is added: the caller keeps at + size inside the
    // vector. A text as wide as its field therefore runs straight into the next one, which the
    // edge rows rely on. A later Put overwrites what an earlier one left at the same place.
    std::memcpy(bytes_.data() + at, raw.data(), raw.size());
    // Returning the record lets a row chain its fields on a temporary. The chain ends in a
    // reference, which is copied into the Row before the temporary goes away.
    return *this;
  }
  // The field widths follow from the offsets: product id 0 to 15 (16 bytes), MAC address text 16
  // to 33 (18), build ID 34 to 81 (48), and previous build ID from 1682 (48).
  Record& ProductId(std::string_view raw) { return Put(0, raw); }
  Record& Mac(std::string_view raw) { return Put(16, raw); }
  Record& BuildId(std::string_view raw) { return Put(34, raw); }
  Record& PreviousBuildId(std::string_view raw) { return Put(1682, raw); }
  // Slot i: the name, its zero byte and the text right after it.
  Record& Slot(size_t i, std::string_view name, std::string_view text) {
    // The zero between name and text is not written but left over from the record's fill, so a
    // slot must not be filled twice with names of different length. Slot(1, "scan.qel", ...) puts
    // the name at 82 + 80 = 162, leaves the zero at 170 and starts the text at 171. Name, zero and
    // text together must not exceed 80 bytes, or they spill into the next slot.
    Put(kSlotsAt + i * kSlotSize, name);
    return Put(kSlotsAt + i * kSlotSize + name.size() + 1, text);
  }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(kDeviceDetailsSize + 16, 0);
};

// The report takes product name, vendor, serial number, address and host name from this entry, not
// from the record. The rows vary the last two; the first three are constant because Head() spells
// them out.
ScannerEntry BuiltEntry(const std::string& ip, const std::string& hostName) {
  ScannerEntry e;
  e.productName = "QS-4100";
  e.vendorName = "ZELMAR";
  e.serialNumber = "ZQ4100000017";
  e.ipAddress = ip;
  e.hostName = hostName;
  return e;
}

// The report's fixed head for BuiltEntry(): product type, product id (vendor and the record's
// product id) and serial number.
std::string Head(const std::string& productId) {
  // The hyphen after the vendor is there even when the record's product id is empty, so Head("")
  // expects "ZELMAR-" with nothing behind it.
  return "\t- Scanner Details -\r\n\r\nProduct Type:\tQS-4100\r\nProduct ID:\tZELMAR-" + productId +
         "\r\nSerial Number:\tZQ4100000017\r\n";
}

TEST(DeviceDetailsReport, BuiltRecords) {
  struct Row {
    const char* what;
    std::string ip;
    std::string hostName;
    Record record;
    std::string report;
  };
  const std::string none = "- none -";
  // As long as a whole slot, so the name leaves room for neither its zero nor a text. The report
  // must then show an empty text and not run on into slot 1.
  const std::string name80(80, 'N');
  // From just after an 8-character name and its zero to the slot's end.
  const std::string text71(71, 't');
  // Fills bytes 34 to 81, so the byte after its last 'B' is the first name byte of slot 0.
  const std::string build48(48, 'B');
  const std::string previous48(48, 'P');

  const Row rows[] = {
      {"every line",
       "192.168.10.41",
       "scan-office-2",
       Record()
           .ProductId("00-SUD-A05")
           .Mac("00-1B-2C-00-00-11")
           .BuildId("12500-main-3.22")
           .Slot(0, "main.qel", "Main controller 12500")
           .Slot(1, "scan.qel", "Scan engine 12500")
           .PreviousBuildId("12000-main-3.21"),
       Head("00-SUD-A05") +
           "MAC Address:\t00-1B-2C-00-00-11\r\n"
           "IP Address:\t192.168.10.41\r\n"
           "IP Hostname:\tscan-office-2\r\n"
           "Previous Build ID:\t12000-main-3.21\r\n"
           "Build ID:\t\t12500-main-3.22\r\n\r\n"
           "Firmware Parts:\r\n\r\n"
           "main.qel:\r\n   Main controller 12500\r\n"
           "scan.qel:\r\n   Scan engine 12500\r\n"},
      {"no MAC address, address or host name; empty build IDs; no parts",
       none,
       none,
       Record().ProductId("00").Mac("- none -"),
       Head("00") +
           "Previous Build ID:\t- none -\r\n"
           "Build ID:\t\t00000\r\n\r\n"
           "Firmware Parts:\r\n\r\n"},
      {"address without host name; an unset MAC address text is shown as it is",
       "0.0.0.0",
       none,
       Record().ProductId("00-SUD-A05").Mac("00.00.00.00.00.00").BuildId("12000"),
       Head("00-SUD-A05") +
           "MAC Address:\t00.00.00.00.00.00\r\n"
           "IP Address:\t0.0.0.0\r\n"
           "Previous Build ID:\t- none -\r\n"
           "Build ID:\t\t12000\r\n\r\n"
           "Firmware Parts:\r\n\r\n"},
      {"host name without address; an empty product id",
       none,
       "scan-desk",
       Record().Mac("- none -").BuildId("12000").PreviousBuildId("11800"),
       Head("") +
           "IP Hostname:\tscan-desk\r\n"
           "Previous Build ID:\t11800\r\n"
           "Build ID:\t\t12000\r\n\r\n"
           "Firmware Parts:\r\n\r\n"},
      {"fields filled to their edges are read within them",
       none,
       none,
       Record()
           .ProductId("ABCDEFGHIJKLMNOP")  // 16: no zero before the MAC address text
           .Mac("00-1B-2C-00-00-11Z")      // 18: no zero before the build ID
           .BuildId(build48)               // 48: no zero before the first slot
           .Slot(0, "main.qel", "Main")
           .PreviousBuildId(previous48),   // 48: the record's last byte
       Head("ABCDEFGHIJKLMNOP") +
           "MAC Address:\t00-1B-2C-00-00-11Z\r\n"
           "Previous Build ID:\t" + previous48 + "\r\n"
           "Build ID:\t\t" + build48 + "\r\n\r\n"
           "Firmware Parts:\r\n\r\n"
           "main.qel:\r\n   Main\r\n"},
      {"empty slots anywhere are skipped; the first and last slots count",
       none,
       none,
       Record()
           .Mac("- none -")
           .BuildId("12000")
           .Slot(0, "first.qel", "First")
           .Put(kSlotsAt + 1 * kSlotSize + 1, "ghost")  // first byte 0: empty despite the rest
           .Slot(7, "middle.qel", "")
           .Slot(19, "last.qel", "Last"),
       Head("") +
           "Previous Build ID:\t- none -\r\n"
           "Build ID:\t\t12000\r\n\r\n"
           "Firmware Parts:\r\n\r\n"
           "first.qel:\r\n   First\r\n"
           "middle.qel:\r\n   \r\n"
           "last.qel:\r\n   Last\r\n"},
      {"a name filling its slot has no text; a text running to the slot's end stops there",
       none,
       none,
       Record()
           .Mac("- none -")
           .BuildId("12000")
           .Put(kSlotsAt, name80)            // slot 0: 80 name bytes, no zero
           .Slot(1, "long.qel", text71)      // slot 1: the text fills the rest, no zero
           .Slot(2, "next.qel", "Next")
           .Slot(19, "edge.qel", text71)     // the last slot borders the previous build ID
           .PreviousBuildId("11800"),
       Head("") +
           "Previous Build ID:\t11800\r\n"
           "Build ID:\t\t12000\r\n\r\n"
           "Firmware Parts:\r\n\r\n" +
           name80 + ":\r\n   \r\n"
           "long.qel:\r\n   " + text71 + "\r\n"
           "next.qel:\r\n   Next\r\n"
           "edge.qel:\r\n   " + text71 + "\r\n"},
      {"a scanner's line ends and other control characters are shown as '?', never as lines",
       "10.0.0.1\r\nIP Hostname:\tforged",
       "desk\x1B]0;title\x07",
       Record()
           .ProductId("00-SUD\r\nA05")
           .Mac("00-1B\t2C\x7F")
           .BuildId("12500\r\n\r\nFirmware Parts:\r\n\r\n")
           .Slot(0, "main\r.qel", "Main\n\x81\x9D 12500\x01")
           .PreviousBuildId("12000\x1B[2J"),
       Head("00-SUD??A05") +
           "MAC Address:\t00-1B\t2C?\r\n"
           "IP Address:\t10.0.0.1??IP Hostname:\tforged\r\n"
           "IP Hostname:\tdesk?]0;title?\r\n"
           "Previous Build ID:\t12000?[2J\r\n"
           "Build ID:\t\t12500????Firmware Parts:????\r\n\r\n"
           "Firmware Parts:\r\n\r\n"
           "main?.qel:\r\n   Main??? 12500?\r\n"},
      {"8-bit texts are converted",
       none,
       none,
       Record()
           .ProductId("00-SUD-\xC4\xD6")
           .Mac("- none -")
           .BuildId("12500-\xFC")
           .Slot(0, "h\xE9.qel", "Moteur num\xE9ris\xE9 \x80 5")
           .PreviousBuildId("\x9F" "12000"),
       Head("00-SUD-ÄÖ") +
           "Previous Build ID:\tŸ12000\r\n"
           "Build ID:\t\t12500-ü\r\n\r\n"
           "Firmware Parts:\r\n\r\n"
           "hé.qel:\r\n   Moteur numérisé € 5\r\n"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all failing rows, each named
  // by its trace.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The whole text is compared, so a surplus line, a wrong order or a few guard characters at
    // the end fail a row just as a wrong value does.
    EXPECT_EQ(BuildDeviceDetailsReport(BuiltEntry(row.ip, row.hostName), row.record.data()),
              row.report);
  }
}

// Puts a simulated scanner behind ReadDeviceDetails. The plain tests talk to the simulator
// directly; a test that wants a call refused points scanLibrary at `faulty` before it starts the
// scanner.
class ReadDeviceDetailsTest : public SelectedScannerTest {
 protected:
  // The scanner found by a search and selected, but not open: as the main dialog holds it while
  // no job runs.
  void StartClosed(const json& changes = json::object()) {
    // StartSelected leaves the scanner open, as a job would have it, so the state the main dialog
    // holds has to be made by closing it again. A failing ASSERT leaves only this helper; the
    // calling test goes on.
    StartSelected(changes);
    ASSERT_EQ(engine().scanLib().scanCloseScanner(id), 0);
    // The close went directly to the library, past the engine, so the engine's own flag has to be
    // reset by hand to agree with it.
    engine().scannerOpen = 0;
    // Drops the calls made by the start and the close, so that the tests see just those of the
    // read.
    Forget();
    faulty.ClearLog();
  }
  // The library is taken from the engine, so the same helper serves the simulator and the faulty
  // wrapper.
  bool Read(std::string& text) { return ReadDeviceDetails(engine().scanLib(), Entry(), text); }

  FaultyScanLibrary faulty{ScanLibraryBinding::Instance()};
};

// Takes the report through the whole chain: JSON description, simulated record, library read and
// text. What a description leaves out comes from the simulated scanner's defaults, such as the
// product id 00-SUD-A05 in the first and third report.
TEST_F(ReadDeviceDetailsTest, ReportsOfSimulatedScanners) {
  struct Row {
    const char* what;
    json changes;
    std::string report;
  };
  // The second part's text has characters beyond ASCII, which must survive the way into the
  // record's 8-bit text and back into UTF-8.
  const json usb = {
      {"serialNumber", "ZQ4100000017"},
      {"mac", "00-1B-2C-00-00-11"},
      {"firmware", {{"build", 12500}, {"buildId", "12500-main-3.22"}}},
      {"previousBuild", "12000-main-3.21"},
      {"parts",
       {{{"name", "main.qel"}, {"build", 12500}, {"text", "Main controller 12500"}},
        {{"name", "scan.qel"}, {"build", 12500}, {"text", "Moteur numérisé € 12500"}}}}};
  // Without "buildId" the build ID line shows the bare build number, 12400, and without
  // "previousBuild" the report says "- none -".
  const json network = {
      {"connection", 4},
      {"reinitialises", false},
      {"network", {{"ip", "192.168.10.41"}, {"hostName", "scan-office-2"}}},
      {"serialNumber", "ZQ6200000103"},
      {"mac", "00-1B-2C-00-01-03"},
      {"productId", "00-SUF-B02"},
      {"firmware", {{"build", 12400}}},
      {"parts",
       {{{"name", "main.qel"}, {"build", 12400}, {"text", "Main controller 12400"}},
        {{"name", "scan.qel"}, {"build", 12400}, {"text", "Scan engine 12400"}},
        {{"name", "net.qel"}, {"build", 12400}, {"text", "Network module 12400"}}}}};
  // This MAC address makes the report drop its MAC line, unlike the dotted zeros in the hand-made
  // record above, which are printed as text.
  const json noMac = {
      {"serialNumber", "ZQ4100000042"},
      {"mac", "00-00-00-00-00-00"},
      {"previousBuild", ""},
      {"firmware", {{"build", 12000}}},
      {"parts", {{{"name", "main.qel"}, {"build", 12000}, {"text", "Main controller 12000"}}}}};
  const Row rows[] = {
      {"USB scanner: the address reads 0.0.0.0, no host name", usb,
       "\t- Scanner Details -\r\n\r\n"
       "Product Type:\tQS-4100\r\n"
       "Product ID:\tZELMAR-00-SUD-A05\r\n"
       "Serial Number:\tZQ4100000017\r\n"
       "MAC Address:\t00-1B-2C-00-00-11\r\n"
       "IP Address:\t0.0.0.0\r\n"
       "Previous Build ID:\t12000-main-3.21\r\n"
       "Build ID:\t\t12500-main-3.22\r\n\r\n"
       "Firmware Parts:\r\n\r\n"
       "main.qel:\r\n   Main controller 12500\r\n"
       "scan.qel:\r\n   Moteur numérisé € 12500\r\n"},
      {"network scanner with address and host name", network,
       "\t- Scanner Details -\r\n\r\n"
       "Product Type:\tQS-4100\r\n"
       "Product ID:\tZELMAR-00-SUF-B02\r\n"
       "Serial Number:\tZQ6200000103\r\n"
       "MAC Address:\t00-1B-2C-00-01-03\r\n"
       "IP Address:\t192.168.10.41\r\n"
       "IP Hostname:\tscan-office-2\r\n"
       "Previous Build ID:\t- none -\r\n"
       "Build ID:\t\t12400\r\n\r\n"
       "Firmware Parts:\r\n\r\n"
       "main.qel:\r\n   Main controller 12400\r\n"
       "scan.qel:\r\n   Scan engine 12400\r\n"
       "net.qel:\r\n   Network module 12400\r\n"},
      {"no MAC address and an empty previous build ID", noMac,
       "\t- Scanner Details -\r\n\r\n"
       "Product Type:\tQS-4100\r\n"
       "Product ID:\tZELMAR-00-SUD-A05\r\n"
       "Serial Number:\tZQ4100000042\r\n"
       "IP Address:\t0.0.0.0\r\n"
       "Previous Build ID:\t- none -\r\n"
       "Build ID:\t\t12000\r\n\r\n"
       "Firmware Parts:\r\n\r\n"
       "main.qel:\r\n   Main controller 12000\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a freshly started scanner, so neither the description nor the recorded calls
    // of the row before carry over.
    StartClosed(row.changes);
    std::string text;
    EXPECT_TRUE(Read(text)) << text;
    EXPECT_EQ(text, row.report);
    // Open only for the one read of the whole record.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"scanOpenScanner", "scanReadBuffer",
                                                      "scanCloseScanner"}));
    // One read must fetch the complete record; reading it in pieces would show up here as more
    // calls or a smaller length.
    const std::vector<json> reads = BufferCalls();
    // An ASSERT, because the lines below index reads[0].
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]["buffer"], kDetailsBuffer);
    EXPECT_EQ(reads[0]["length"], static_cast<int>(kDeviceDetailsSize));
    EXPECT_EQ(reads[0]["result"], 0);
    EXPECT_EQ(Info()["open"], 0);
  }
}

// Covers the two calls that can fail before there is a report. On failure the output string
// carries the error text instead, and a scanner that was opened must be closed again.
TEST_F(ReadDeviceDetailsTest, Refusals) {
  struct Row {
    const char* what;
    const char* op;
    int32_t result;
    const char* text;
    std::vector<std::string> calls;  // " !" marks the refused call
  };
  // Set before the start, so that open, read and close all pass through the wrapper and reach its
  // log.
  scanLibrary = &faulty;
  StartClosed();
  // The expected log lines contain the scanner's id, so they are put together after the start has
  // selected it.
  const std::string open = "scanOpenScanner(" + std::to_string(id) + ")";
  const std::string read = "scanReadBuffer(" + std::to_string(id) + ", 144)";
  const std::string close = "scanCloseScanner(" + std::to_string(id) + ")";
  // A positive result such as 2 counts as a failed read just like -1: a partly filled record must
  // not become a report. When the open itself is refused, the log ends there, since a close would
  // have no open to match.
  const Row rows[] = {
      {"open refused: nothing to close", "scanOpenScanner", -152, "Can't open selected scanner!",
       {open + " !"}},
      {"read refused: closed again", "scanReadBuffer", -1, "Unable to read scanner information!",
       {open, read + " !", close}},
      {"short record: closed again", "scanReadBuffer", 2, "Unable to read scanner information!",
       {open, read + " !", close}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    faulty.ClearLog();
    // The fault is used up by the call it hits: the second row logs its open without a mark
    // although the first row had the open refused.
    faulty.Fail(row.op, row.result);
    // A leftover text shows whether the failure path replaces the string or merely returns false.
    std::string text = "stale";
    EXPECT_FALSE(Read(text));
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(faulty.Log(), row.calls);
    EXPECT_EQ(Info()["open"], 0) << "the scanner is not left open";
  }
}

}  // namespace
}  // namespace pellamar
