#include "service/product_identity.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scanner/reboot_wait.h"
#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/selected_scanner_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;
using Texts = std::vector<std::string>;

constexpr int kVendorBuffer = 0x91;
constexpr int kSerialWriteBuffer = 0x29;
constexpr int kSerialReadBuffer = 0x28;
constexpr const char* kSerial = "ZQ0000000001";

// The two reads of the default list: the header, then header and two entries of 24 bytes.
const Texts kListReads = {"R91:2", "R91:50"};
// What a serial number write sends: the preparing diagnostic, the write and the read-back.
const Texts kSerialWrite = {"D:00010000", "W29:12", "R28:12"};

Texts Concat(Texts a, const Texts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the user leaves in the dialog; null keeps what the dialog showed.
struct Entries {
  const char* vendor = nullptr;
  const char* serial = nullptr;
};

// A fault knob of the simulator; buffer -1 for an operation without one.
json Fault(const char* op, int buffer, int call, int asc, int result = -1) {
  json fault = {{"op", op}, {"call", call}, {"asc", asc}, {"result", result}};
  if (buffer >= 0) fault["buffer"] = buffer;
  return fault;
}

// The scanner selected and open as the job finds it, its entry filled by the search: vendor
// "ZELMAR", serial number kSerial unless the changes say otherwise.
class ProductIdentityTest : public SelectedScannerTest {
 protected:
  void StartSelected(const json& changes = json::object()) {
    json all = {{"serialNumber", kSerial}};
    all.update(changes);
    SelectedScannerTest::StartSelected(all);
    shown.clear();
    boxMark = prompts.BoxCount();
  }

  // The boxes shown since StartSelected.
  std::vector<PromptRecord> Boxes() {
    const std::vector<PromptRecord> all = prompts.Boxes();
    return std::vector<PromptRecord>(all.begin() + static_cast<std::ptrdiff_t>(boxMark), all.end());
  }
  Texts BoxTexts() {
    Texts texts;
    for (const PromptRecord& box : Boxes()) texts.push_back(box.text);
    return texts;
  }

  // The dialogs answer with these entries in turn; the one after the last is cancelled.
  void AnswerWith(std::vector<Entries> answers) {
    shown.clear();
    prompts.OnProductSettings([this, answers](ProductSettingsForm& form) {
      shown.push_back(form);
      if (shown.size() > answers.size()) return false;
      const Entries& entries = answers[shown.size() - 1];
      if (entries.vendor != nullptr) form.vendorText = entries.vendor;
      if (entries.serial != nullptr) form.serialNumber = entries.serial;
      return true;
    });
  }

  int Run() { return ChangeProductIdentity(engine(), id); }

  // Every command the scanner got since the last Forget(): "R91:2" (read of 2 bytes from 0x91),
  // "W29:12" (write), "D:00010000" (diagnostic with its bytes), else the operation's name.
  Texts Log() const {
    Texts out;
    const json log = sim->Describe()["log"];
    for (const json& e : log) {
      const std::string op = e["op"];
      char text[32];
      if (op == "scanReadBuffer" || op == "scanWriteBuffer") {
        std::snprintf(text, sizeof text, "%c%X:%d", op == "scanReadBuffer" ? 'R' : 'W',
                      e["buffer"].get<int>(), e["length"].get<int>());
        out.push_back(text);
      } else if (op == "scanSendDiagnostic") {
        out.push_back("D:" + e.value("data", std::string()));
      } else {
        out.push_back(op);
      }
    }
    return out;
  }

  std::string ScannerSerial() const { return Info()["serialNumber"]; }
  std::string ScannerVendor() const { return Info()["vendor"]; }
  std::string EntrySerial() { return engine().SelectedEntry().serialNumber; }

  std::vector<ProductSettingsForm> shown;  // the forms as each dialog opened
  size_t boxMark = 0;
};

// The hexadecimal text of a field of `size` bytes holding text, zero-filled.
std::string Hex(const std::string& text, size_t size) {
  return HexOf(text + std::string(size - text.size(), '\0'));
}

TEST_F(ProductIdentityTest, OkWithoutChangesReadsTheListAndTouchesNothingElse) {
  StartSelected();
  AnswerWith({{}});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Log(), kListReads);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].hasVendorList);
  EXPECT_EQ(shown[0].vendorList, (Texts{"ZELMAR", "OEM NORTH"}));
  EXPECT_EQ(shown[0].vendorText, "ZELMAR");
  EXPECT_EQ(shown[0].serialNumber, kSerial);
  EXPECT_EQ(BoxTexts().size(), 0u);
}

TEST_F(ProductIdentityTest, SerialNumberRules) {
  struct Row {
    const char* name;
    const char* stored;  // on the scanner before; "" = none
    std::vector<const char*> answers;
    int result;
    size_t dialogs;
    Texts boxes;
    const char* after;       // on the scanner afterwards
    const char* entryAfter;  // the entry's serialNumber afterwards
  };
  const Row rows[] = {
      {"ten characters are refused, eleven then taken", kSerial, {"ZQ12345678", "ZQ123456789"}, 1,
       2, {"Invalid Serial Number!"}, "ZQ123456789", "ZQ123456789"},
      {"ten characters, then cancel", kSerial, {"ZQ12345678"}, -2, 2, {"Invalid Serial Number!"},
       kSerial, kSerial},
      {"twelve characters", kSerial, {"ZQ1234567890"}, 1, 1, {}, "ZQ1234567890", "ZQ1234567890"},
      {"eleven on a scanner without one", "", {"ZQ123456789"}, 1, 1, {}, "ZQ123456789",
       "ZQ123456789"},
      {"empty clears the stored number", kSerial, {""}, 1, 1, {}, "", kNoneText},
      {"empty on a scanner without one is no change", "", {""}, 0, 1, {}, "", kNoneText},
      {"the same number is no change", kSerial, {kSerial}, 0, 1, {}, kSerial, kSerial},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartSelected({{"serialNumber", row.stored}});
    std::vector<Entries> answers;
    for (const char* serial : row.answers) answers.push_back({nullptr, serial});
    AnswerWith(answers);
    EXPECT_EQ(Run(), row.result);
    EXPECT_EQ(shown.size(), row.dialogs);
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].serialNumber, row.stored);
    }
    EXPECT_EQ(BoxTexts(), row.boxes);
    EXPECT_EQ(ScannerSerial(), row.after);
    EXPECT_EQ(EntrySerial(), row.entryAfter);
    const bool written = row.result == 1;
    EXPECT_EQ(Log(), written ? Concat(kListReads, kSerialWrite) : kListReads);
    if (written) {
      EXPECT_EQ(WrittenData(kSerialWriteBuffer), Texts{Hex(row.after, 12)});
    }
  }
}

TEST_F(ProductIdentityTest, AScannerWhoseNumberWasClearedIsFoundAgain) {
  StartSelected();
  AnswerWith({{nullptr, ""}});
  ASSERT_EQ(Run(), 1);
  // The search after the reboot recognises the scanner by the entry's serial number.
  ASSERT_EQ(engine().scanLib().scanCloseScanner(id), 0);
  int32_t found = 0;
  EXPECT_EQ(FindScannerAgain(engine(), found), 0);
  EXPECT_EQ(found, engine().SelectedEntry().scannerId);
}

TEST_F(ProductIdentityTest, EntriesAreCheckedInOrderWithTheDialogAgainAfterEachFailure) {
  StartSelected();
  AnswerWith({{"", "ZQ12345678"}, {"OEM NORTH", nullptr}});
  EXPECT_EQ(Run(), -2);
  EXPECT_EQ(Log(), kListReads);
  const std::vector<PromptRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Invalid Vendor ID!");
  EXPECT_EQ(boxes[1].text, "Invalid Serial Number!");
  for (const PromptRecord& box : boxes) EXPECT_EQ(box.icon, PromptIcon::Error);
  // Each dialog comes back with what the user left in it.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].vendorText, "");
  EXPECT_EQ(shown[1].serialNumber, "ZQ12345678");
  EXPECT_EQ(shown[2].vendorText, "OEM NORTH");
}

TEST_F(ProductIdentityTest, CancelWritesNothingWhateverTheDialogHolds) {
  StartSelected();
  prompts.OnProductSettings([](ProductSettingsForm& form) {
    form.vendorText = "OEM NORTH";
    form.serialNumber = "ZQ9999999999";
    return false;
  });
  engine().messageText = "before";
  EXPECT_EQ(Run(), -2);
  EXPECT_EQ(Log(), kListReads);
  EXPECT_EQ(engine().messageText, "before");
  EXPECT_EQ(ScannerVendor(), "ZELMAR");
}

TEST_F(ProductIdentityTest, WithoutAVendorListOnlyTheSerialNumberCanChange) {
  StartSelected({{"vendors", json::array()}});
  // The dialog shows "Not Supported" and leaves the vendor text empty.
  AnswerWith({{"", "ZQ1234567890"}});
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].hasVendorList);
  EXPECT_TRUE(shown[0].vendorList.empty());
  EXPECT_EQ(BoxTexts().size(), 0u) << "no vendor check without a list";
  EXPECT_EQ(Log(), Concat({"R91:2"}, kSerialWrite));
  EXPECT_EQ(ScannerSerial(), "ZQ1234567890");

  Forget();
  AnswerWith({{"", nullptr}});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Log(), (Texts{"R91:2"}));
}

TEST_F(ProductIdentityTest, AnEntryPaddedWithBlanksIsStillTheCurrentVendor) {
  StartSelected({{"vendorEntrySize", 16}, {"vendors", {"ZELMAR    ", "OEM NORTH   "}}});
  // Choosing an item puts its text, blanks and all, into the vendor text.
  prompts.OnProductSettings([this](ProductSettingsForm& form) {
    shown.push_back(form);
    form.vendorText = form.vendorList.at(0);
    return true;
  });
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].vendorList, (Texts{"ZELMAR    ", "OEM NORTH   "}));
  EXPECT_EQ(Log(), (Texts{"R91:2", "R91:34"}));

  // The other padded entry is a change, written as chosen.
  Forget();
  AnswerWith({{"OEM NORTH   ", nullptr}});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Log(), (Texts{"R91:2", "R91:34", "W91:16"}));
  EXPECT_EQ(WrittenData(kVendorBuffer), Texts{Hex("OEM NORTH   ", 16)});
  EXPECT_EQ(ScannerVendor(), "OEM NORTH");
}

TEST_F(ProductIdentityTest, VendorAndSerialNumberAreWrittenInThatOrder) {
  StartSelected();
  AnswerWith({{"OEM NORTH", "ZQ1234567890"}});
  EXPECT_EQ(Run(), 1) << engine().messageText;
  EXPECT_EQ(Log(), Concat(Concat(kListReads, {"W91:24"}), kSerialWrite));
  EXPECT_EQ(WrittenData(kVendorBuffer), Texts{Hex("OEM NORTH", 24)});
  EXPECT_EQ(ScannerVendor(), "OEM NORTH");
  EXPECT_EQ(ScannerSerial(), "ZQ1234567890");
  EXPECT_EQ(EntrySerial(), "ZQ1234567890");
}

TEST_F(ProductIdentityTest, ASerialNumberReadBackDifferentIsAFailedWrite) {
  // The scanner keeps only ten characters; the vendor written before stays written.
  StartSelected({{"serialWriteKeeps", 10}});
  AnswerWith({{"OEM NORTH", "ZQ1234567890"}});
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(engine().messageText, "Unable to write serial information (0000)!");
  EXPECT_EQ(ScannerVendor(), "OEM NORTH");
  EXPECT_EQ(ScannerSerial(), "ZQ12345678");
  EXPECT_EQ(EntrySerial(), kSerial);
}

TEST_F(ProductIdentityTest, ARefusedVendorWriteStopsBeforeTheSerialNumber) {
  StartSelected({{"faults", {Fault("scanWriteBuffer", kVendorBuffer, 1, 0x404)}}});
  AnswerWith({{"OEM NORTH", "ZQ1234567890"}});
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(engine().messageText, "Unable to write vendor information (0404)!");
  EXPECT_EQ(Log(), Concat(kListReads, {"W91:24"}));
  EXPECT_EQ(ScannerSerial(), kSerial);
}

TEST_F(ProductIdentityTest, AListThatCannotBeReadEndsBeforeTheDialog) {
  struct Row {
    const char* name;
    json fault;
    Texts log;
    Texts boxes;
  };
  const Row rows[] = {
      {"header refused", Fault("scanReadBuffer", kVendorBuffer, 1, 0x404), {"R91:2"}, {}},
      {"entries refused", Fault("scanReadBuffer", kVendorBuffer, 2, 0x404), kListReads,
       {"Unable to read scanner information!"}},
      {"entries shorter than the header says", Fault("scanReadBuffer", kVendorBuffer, 2, 0x404, 2),
       kListReads, {"Unable to read scanner information!"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartSelected({{"faults", {row.fault}}});
    AnswerWith({{"OEM NORTH", nullptr}});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(engine().messageText, "Unable to read scanner information (0404)!");
    EXPECT_EQ(BoxTexts(), row.boxes);
    for (const PromptRecord& box : Boxes()) EXPECT_EQ(box.icon, PromptIcon::Error);
    EXPECT_EQ(Log(), row.log);
    EXPECT_TRUE(shown.empty());
  }
}

TEST_F(ProductIdentityTest, ErrorTextsShowTheScannerCodeInUpperCaseHex) {
  struct Row {
    json fault;
    const char* text;
  };
  const Row rows[] = {
      {Fault("scanReadBuffer", kVendorBuffer, 1, 0x3A1F),
       "Unable to read scanner information (3A1F)!"},
      {Fault("scanReadBuffer", kVendorBuffer, 2, 0x2C0B),
       "Unable to read scanner information (2C0B)!"},
      {Fault("scanWriteBuffer", kVendorBuffer, 1, 0xB00C),
       "Unable to write vendor information (B00C)!"},
      {Fault("scanWriteBuffer", kSerialWriteBuffer, 1, 0x26AF),
       "Unable to write serial information (26AF)!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    StartSelected({{"faults", {row.fault}}});
    AnswerWith({{"OEM NORTH", "ZQ1234567890"}});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(engine().messageText, row.text);
  }
}

TEST_F(ProductIdentityTest, WriteSerialNumberProvesTheWriteByItsReadBack) {
  StartSelected();
  engine().messageText = "before";
  // Twelve 8-bit characters: the text is cut there, and 'É' is one of them.
  EXPECT_EQ(WriteSerialNumber(engine(), id, "ZQ12345678\xC3\x89" "9XYZ"), 1);
  EXPECT_EQ(Log(), kSerialWrite);
  EXPECT_EQ(WrittenData(kSerialWriteBuffer), Texts{"5A513132333435363738C939"});
  EXPECT_EQ(ScannerSerial(), "ZQ12345678\xC3\x89" "9");
  EXPECT_EQ(EntrySerial(), "ZQ12345678\xC3\x89" "9");
  EXPECT_EQ(engine().messageText, "before") << "callers set the message";
}

TEST_F(ProductIdentityTest, WriteSerialNumberTakesAReadBackAnsweredAsAShortRecord) {
  StartSelected({{"faults", {Fault("scanReadBuffer", kSerialReadBuffer, 1, 0, 2)}}});
  EXPECT_EQ(WriteSerialNumber(engine(), id, "ZQ1234567890"), 1);
  EXPECT_EQ(EntrySerial(), "ZQ1234567890");
}

TEST_F(ProductIdentityTest, WriteSerialNumberFailures) {
  struct Row {
    const char* name;
    json changes;
    const char* serial;
    const char* after;  // on the scanner
  };
  const Row rows[] = {
      {"the scanner keeps fewer characters", {{"serialWriteKeeps", 10}}, "ZQ1234567890",
       "ZQ12345678"},
      {"the preparing diagnostic refused",
       {{"faults", {Fault("scanSendDiagnostic", -1, 1, 0x404)}}}, "ZQ1234567890", kSerial},
      {"the write refused", {{"faults", {Fault("scanWriteBuffer", kSerialWriteBuffer, 1, 0x404)}}},
       "ZQ1234567890", kSerial},
      {"a cleared number whose read-back fails",
       {{"faults", {Fault("scanReadBuffer", kSerialReadBuffer, 1, 0x404)}}}, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartSelected(row.changes);
    EXPECT_EQ(WriteSerialNumber(engine(), id, row.serial), -1);
    EXPECT_EQ(Log(), kSerialWrite) << "every step is sent, whatever the one before answered";
    EXPECT_EQ(ScannerSerial(), row.after);
    EXPECT_EQ(EntrySerial(), kSerial);
  }
}

// Vendor lists the simulator does not produce, answered in its place.
class ProductIdentityAnswersTest : public ProductIdentityTest {
 protected:
  ProductIdentityAnswersTest() { scanLibrary = &faulty; }

  // The header read answers `header`, the list read `list` (each cut to the length asked for).
  void AnswerList(std::vector<uint8_t> header, std::vector<uint8_t> list) {
    faulty.Replace("scanReadBuffer", kVendorBuffer, std::move(header), 1);
    faulty.Replace("scanReadBuffer", kVendorBuffer, std::move(list), 2);
  }
  size_t ListReads() {
    size_t reads = 0;
    for (const ScanCall& call : faulty.Calls()) {
      reads += call.op == "scanReadBuffer" && call.selector == kVendorBuffer;
    }
    return reads;
  }

  FaultyScanLibrary faulty{ScanLibraryBinding::Instance()};
};

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> head, const std::string& tail = "") {
  std::vector<uint8_t> bytes(head);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST_F(ProductIdentityAnswersTest, EntriesOfSizeZeroAreAListThatCannotBeRead) {
  StartSelected();
  AnswerList(Bytes({0, 3}), Bytes({0, 3}));
  AnswerWith({{}});
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(ListReads(), 1u) << "nothing to read behind the header";
  EXPECT_EQ(BoxTexts(), (Texts{"Unable to read scanner information!"}));
  EXPECT_EQ(engine().messageText, "Unable to read scanner information (0000)!");
  EXPECT_TRUE(shown.empty());
}

TEST_F(ProductIdentityAnswersTest, TextsEndWithTheirEntryAndTheListWithTheFirstHeader) {
  struct Row {
    const char* name;
    std::vector<uint8_t> header;
    std::vector<uint8_t> list;
    Texts entries;
  };
  const Row rows[] = {
      {"entries filled to their end", Bytes({4, 2}), Bytes({4, 2}, std::string("ABCDOEM\0", 8)),
       {"ABCD", "OEM"}},
      {"a record longer than the header says", Bytes({4, 1}), Bytes({4, 1}, "ABCDEFGH"),
       {"ABCD"}},
      {"a second header that claims more", Bytes({4, 1}), Bytes({24, 9}, "WXYZEFGH"), {"WXYZ"}},
      {"the largest entry size with 8-bit text", Bytes({255, 1}),
       Bytes({255, 1}, std::string(255, '\xC9')), {[] {
          std::string text;
          for (int i = 0; i < 255; ++i) text += "\xC3\x89";
          return text;
        }()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartSelected();
    faulty.ClearLog();
    AnswerList(row.header, row.list);
    AnswerWith({{}});
    EXPECT_EQ(Run(), 0) << engine().messageText;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].vendorList, row.entries);
    EXPECT_EQ(ListReads(), 2u);
  }
}

TEST_F(ProductIdentityAnswersTest, AChosenTextFillingItsEntryIsWrittenCutAndTerminated) {
  StartSelected({{"vendorEntrySize", 8}, {"vendors", {"ABCDEFG", "ZELMAR"}}});
  AnswerList(Bytes({8, 2}), Bytes({8, 2}, std::string("ABCDEFGHZELMAR\0\0", 16)));
  AnswerWith({{"ABCDEFGH", nullptr}});
  EXPECT_EQ(Run(), 1) << engine().messageText;
  EXPECT_EQ(Log(), (Texts{"W91:8"}));
  EXPECT_EQ(WrittenData(kVendorBuffer), Texts{Hex("ABCDEFG", 8)});
  EXPECT_EQ(ScannerVendor(), "ABCDEFG");
}

TEST_F(ProductIdentityTest, TheLargestListTheHeaderCanDescribeIsReadWhole) {
  json vendors = json::array();
  for (int i = 1; i <= 255; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "VENDOR %03d", i);
    vendors.push_back(name);
  }
  StartSelected({{"vendorEntrySize", 255}, {"vendors", vendors}, {"vendor", "VENDOR 001"}});
  AnswerWith({{}});
  EXPECT_EQ(Run(), 0) << engine().messageText;
  EXPECT_EQ(Log(), (Texts{"R91:2", "R91:65027"}));
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].vendorList.size(), 255u);
  EXPECT_EQ(shown[0].vendorList.back(), "VENDOR 255");
}

}  // namespace
}  // namespace pellamar
