/*
 * Drives the model settings job: read the scanner's model record, show a form, check what comes
 * back, then write the model and after it the MAC address. Scripted edits stand in for the user,
 * and the tests compare the forms shown, the message boxes and the exact bytes written.
 * ChangeModelSettings returns 1 after a write, 0 when there is nothing to ask or the record can't
 * be read, -1 on an error with a text in messageText, and -2 on Cancel. A rejected form comes back
 * with its entries until it passes or is cancelled. The last test checks the address rewriting by
 * itself.
 */
#include "service/model_settings.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/selected_scanner_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// The model record is read from and written to this same buffer; the read appears in Exchanges()
// as "R90".
constexpr int kModelBuffer = 0x90;
constexpr int kMacBuffer = 0xF4;
// Just the first line of the box text, because the rest depends on the configured ranges; the
// tests compare it as a prefix.
constexpr const char* kInvalidMacStart = "Invalid MAC address!";

// Folds a form into one line, so that a row can state values and editability together and a
// mismatch prints readably. Fields that can't be edited carry "(fixed)"; variant and revision have
// no such flag in the text.
std::string Describe(const ModelSettingsForm& f) {
  return "board " + f.boardType + (f.boardTypeEnabled ? "" : " (fixed)") + " | variant " + f.variant +
         " | revision " + f.revision + " | mac " + f.macAddress +
         (f.macAddressEnabled ? "" : " (fixed)") + " | kbd " + f.keyboardSwitch +
         (f.keyboardSwitchEnabled ? "" : " (fixed)");
}

// The 49 bytes of a model record write as the simulator logs them.
std::string ModelRecordHex(const std::string& productId) {
  // The leading tag is 15 characters long. The product id is padded with zeros to 16 bytes, which
  // ends it at 31, and "- none -" stands in the remaining 18 bytes up to 49. An id longer than 16
  // characters would be cut by the first resize.
  std::string record = "#QEL_PRODUCTID#" + productId;
  record.resize(15 + 16, '\0');
  record += "- none -";
  record.resize(49, '\0');
  return HexOf(record);
}

std::string MacRecordHex(const std::string& addressHex,
                         const std::string& code = "QEL-MAC-ACCESS-CODE1") {
  // The address is passed as hex digits already, while the code is text and has to be converted.
  // Twelve digits plus 40 for the code make a record of 26 bytes.
  return addressHex + HexOf(code);
}

// Replaces the dialog with a list of edits. Call Answer() or AnswerOk() before Run(); the stored
// handler reads this object's members while the job runs.
class ModelSettingsTest : public SelectedScannerTest {
 protected:
  using Edit = std::function<void(ModelSettingsForm&)>;

  // The dialog answers OK after each edit in turn and Cancel once they are used up; every form
  // is kept in `shown` as the dialog received it.
  void Answer(std::vector<Edit> edits) {
    // Kept in a member because the handler uses the edits later, after this function has returned.
    edits_ = std::move(edits);
    answered_ = 0;
    shown.clear();
    prompts.OnModelSettings([this](ModelSettingsForm& form) {
      // Copied before the edit is applied, so shown[0] is what the scanner's data produced and
      // shown[i] is what came back after i edits.
      shown.push_back(form);
      // Running out of edits means Cancel. This also ends a run whose form keeps being rejected,
      // which would otherwise ask forever.
      if (answered_ == edits_.size()) return false;
      edits_[answered_++](form);
      return true;
    });
  }
  // The empty edit confirms the form as shown. Should a check reject it, the next showing is
  // cancelled and Run() gives -2 instead of 1.
  void AnswerOk() {
    Answer({[](ModelSettingsForm&) {}});
  }

  int Run(JobKind job = JobKind::kModelSettings) {
    // The job decides whether the dialog appears at all, so it has to be set before the call.
    engine().job = job;
    return ChangeModelSettings(engine(), id);
  }

  // The address the simulated scanner is described with, as opposed to Info()["mac"], which
  // follows the writes.
  std::string ScannerMac() const { return SimFixture::Scanner(kScannerName)["mac"]; }

  std::vector<ModelSettingsForm> shown;

 private:
  std::vector<Edit> edits_;
  size_t answered_ = 0;
};

// In a package download the form appears only if the product id has no model behind the keyboard
// switch, as with "00" or "0A"; otherwise the call returns 0 without asking. The settings job asks
// in either case.
TEST_F(ModelSettingsTest, DuringADownloadOnlyAnUnsetModelAsks) {
  struct Row {
    const char* productId;
    JobKind job;
    bool asks;
    bool keyboardEditable;
  };
  const Row rows[] = {
      {"00", JobKind::kPackage, true, true},
      {"0A", JobKind::kPackage, true, false},  // during a download only a switch of 00 may change
      {"00-SUD-A05", JobKind::kPackage, false, false},
      {"00-SUD-A05", JobKind::kModelSettings, true, true},
      {"0A", JobKind::kModelSettings, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.productId) + " job " + std::to_string(static_cast<int>(row.job)));
    StartSelected({{"productId", row.productId}});
    Answer({});  // Cancel
    EXPECT_EQ(Run(row.job), row.asks ? -2 : 0);
    ASSERT_EQ(shown.size(), row.asks ? 1u : 0u);
    if (row.asks) {
      EXPECT_EQ(shown[0].keyboardSwitchEnabled, row.keyboardEditable);
    }
    // Whether it asks or not, the job costs a single read, and a cancelled form writes nothing.
    EXPECT_EQ(Exchanges(), std::vector<std::string>{"R90"});
    EXPECT_EQ(prompts.BoxCount(), 0u);
  }
}

// Traces how a product id is taken apart. In "00-SUD-A05" the first two characters are the
// keyboard switch, then come board type, variant and two revision digits, shown as "5 (05H)". The
// number is the digits as they stand without the leading zero, not a converted hex value: 12 gives
// "12 (12H)". The board type is fixed when the scanner reports a board letter and editable when it
// doesn't, even if the id names a type, as in the "00-SUG" row.
TEST_F(ModelSettingsTest, DialogShowsWhatTheScannerHolds) {
  const std::string mac = ScannerMac();
  struct Row {
    json changes;
    std::string form;
  };
  const Row rows[] = {
      {{{"productId", "00-SUD-A05"}},
       "board SUD (fixed) | variant A | revision 5 (05H) | mac " + mac + " | kbd 00"},
      // An unset model: the board letter the scanner reports, the rest left to the dialog.
      {{{"productId", "00"}, {"boardLetter", "F"}},
       "board SUF (fixed) | variant  | revision  | mac " + mac + " | kbd 00"},
      {{{"productId", "00"}, {"boardLetter", ""}},
       "board  | variant  | revision  | mac " + mac + " | kbd 00"},
      {{{"productId", "00-SUG"}, {"boardLetter", ""}},
       "board SUG | variant  | revision  | mac " + mac + " | kbd 00"},
      // The product id wins over the board letter; a revision cut short stays short.
      {{{"productId", "00-SUH-B7"}}, "board SUH (fixed) | variant B | revision 7 (7H) | mac " + mac + " | kbd 00"},
      // A '-' in front is no separator.
      {{{"productId", "-SUH-B07"}}, "board SUD (fixed) | variant  | revision  | mac " + mac + " | kbd -S"},
      // Sixteen characters fill the field without a terminator.
      {{{"productId", "00-SUD-A12345678"}},
       "board SUD (fixed) | variant A | revision 12 (12H) | mac " + mac + " | kbd 00"},
      // No address yet: an empty edit; none at all: not editable.
      {{{"mac", "00-00-00-00-00-00"}},
       "board SUD (fixed) | variant A | revision 5 (05H) | mac  | kbd 00"},
      {{{"macWritable", false}},
       "board SUD (fixed) | variant A | revision 5 (05H) | mac - none - (fixed) | kbd 00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.changes.dump());
    StartSelected(row.changes);
    Answer({});
    EXPECT_EQ(Run(), -2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Describe(shown[0]), row.form);
  }
}

// Confirming without a change still writes both records, the model first. The entry's address text
// is refreshed along with them.
TEST_F(ModelSettingsTest, UnchangedModelIsWrittenBackAsRead) {
  StartSelected();
  AnswerOk();
  ASSERT_EQ(Run(), 1) << engine().messageText;
  const std::string mac = ScannerMac();
  std::string macHex = mac;
  // The record carries the six address bytes without separators, so the dashes are taken out
  // before comparing.
  std::erase(macHex, '-');
  EXPECT_EQ(WrittenData(kModelBuffer), std::vector<std::string>{ModelRecordHex("00-SUD-A05")});
  EXPECT_EQ(WrittenData(kMacBuffer), std::vector<std::string>{MacRecordHex(macHex)});
  EXPECT_EQ(WriteSequence(), (std::vector<int>{kModelBuffer, kMacBuffer}));
  EXPECT_EQ(Info()["productId"], "00-SUD-A05");
  EXPECT_EQ(Info()["mac"], mac);
  EXPECT_EQ(Entry().macAddressText, mac);
  EXPECT_EQ(prompts.BoxCount(), 0u);
  EXPECT_EQ(window.Count(UM_SHOW_WINDOW), 0u);
}

// The revision list's text is turned back into two digits: "0 (00H)" becomes the 00 in
// "00-SUF-A00". An address typed without separators is accepted, written as raw bytes and stored
// in the entry with dashes.
TEST_F(ModelSettingsTest, UnsetModelGetsTheEnteredModelAndAddress) {
  StartSelected({{"productId", "00"}, {"boardLetter", "F"}, {"mac", "00-00-00-00-00-00"}});
  Answer({[](ModelSettingsForm& f) {
    // What the dialog shows first for the empty lists, and an address as the upper-case edit
    // gives it.
    f.variant = "A";
    f.revision = "0 (00H)";
    f.macAddress = "001B2C0A0B0C";
  }});
  ASSERT_EQ(Run(JobKind::kPackage), 1) << engine().messageText;
  EXPECT_EQ(WrittenData(kModelBuffer), std::vector<std::string>{ModelRecordHex("00-SUF-A00")});
  EXPECT_EQ(WrittenData(kMacBuffer), std::vector<std::string>{MacRecordHex("001B2C0A0B0C")});
  EXPECT_EQ(Info()["productId"], "00-SUF-A00");
  EXPECT_EQ(Info()["mac"], "00-1B-2C-0A-0B-0C");
  EXPECT_EQ(Entry().macAddressText, "00-1B-2C-0A-0B-0C");
}

// The first edit spoils five fields at once and each later one mends a single field, so the
// sequence of boxes shows the order of the checks: type, variant, revision, address, keyboard
// switch. Six edits thus give six showings and five boxes.
TEST_F(ModelSettingsTest, ChecksRunInOrderAndTheDialogComesBackAsLeft) {
  StartSelected({{"boardLetter", ""}});  // so that the board type may be typed
  Answer({
      [](ModelSettingsForm& f) {
        f.boardType = "SXD";
        f.variant = "1";
        f.revision = "X";
        f.macAddress = "00:1B:2D:0A:0B:0C";  // outside the range
        f.keyboardSwitch = "0G";
      },
      [](ModelSettingsForm& f) { f.boardType = "SUE"; },  // not in the list, but the pattern fits
      [](ModelSettingsForm& f) { f.variant = "B"; },
      [](ModelSettingsForm& f) { f.revision = "7X"; },
      [](ModelSettingsForm& f) { f.macAddress = "00.1B.2C.0A.0B.0C"; },
      [](ModelSettingsForm& f) { f.keyboardSwitch = "0A"; },  // "0a" as the upper-case edit shows it
  });
  ASSERT_EQ(Run(), 1) << engine().messageText;

  const std::vector<std::string> boxes = prompts.BoxTexts();
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0], "Invalid hardware type!");
  EXPECT_EQ(boxes[1], "Invalid hardware variant!");
  EXPECT_EQ(boxes[2], "Invalid hardware revision!");
  EXPECT_EQ(boxes[3].rfind(kInvalidMacStart, 0), 0u) << boxes[3];
  EXPECT_EQ(boxes[4], "Invalid keyboard switch!");
  for (const PromptRecord& box : prompts.Boxes()) {
    EXPECT_EQ(box.icon, PromptIcon::Error);
    EXPECT_EQ(box.buttons, PromptButtons::Ok);
  }

  // Each time the dialog returns with what the user left; the address in the rewritten form once
  // its check has run.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(Describe(shown[1]),
            "board SXD | variant 1 | revision X | mac 00:1B:2D:0A:0B:0C | kbd 0G");
  // The address check rejected 00:1B:2D for its range but had already rewritten it with dashes, so
  // the user gets the new form back. In shown[1] the colons are still there, as the type check
  // stopped the run earlier.
  EXPECT_EQ(Describe(shown[4]),
            "board SUE | variant B | revision 7X | mac 00-1B-2D-0A-0B-0C | kbd 0G");
  EXPECT_EQ(Describe(shown[5]),
            "board SUE | variant B | revision 7X | mac 00-1B-2C-0A-0B-0C | kbd 0G");

  // The parts are joined as switch, board type, variant and revision. "7X" counts as 7 and is
  // padded to 07; what follows the leading digits is ignored.
  EXPECT_EQ(WrittenData(kModelBuffer), std::vector<std::string>{ModelRecordHex("0A-SUE-B07")});
  EXPECT_EQ(WrittenData(kMacBuffer), std::vector<std::string>{MacRecordHex("001B2C0A0B0C")});
  EXPECT_EQ(Info()["productId"], "0A-SUE-B07");
}

// Each row spoils one field of an otherwise valid form, so the box it raises belongs to that
// field's check. The pointer to member lets one loop set different fields.
TEST_F(ModelSettingsTest, EachCheckRejectsWhatItGuards) {
  struct Row {
    std::string ModelSettingsForm::*field;
    const char* value;
    const char* text;  // the start of the box text
  };
  const Row rows[] = {
      {&ModelSettingsForm::boardType, "", "Invalid hardware type!"},
      {&ModelSettingsForm::boardType, "SU", "Invalid hardware type!"},
      {&ModelSettingsForm::boardType, "SUDD", "Invalid hardware type!"},
      {&ModelSettingsForm::boardType, "XUD", "Invalid hardware type!"},
      {&ModelSettingsForm::boardType, "SU1", "Invalid hardware type!"},
      {&ModelSettingsForm::variant, "", "Invalid hardware variant!"},
      {&ModelSettingsForm::variant, "AB", "Invalid hardware variant!"},
      {&ModelSettingsForm::variant, "1", "Invalid hardware variant!"},
      {&ModelSettingsForm::revision, "", "Invalid hardware revision!"},
      {&ModelSettingsForm::revision, "X5", "Invalid hardware revision!"},
      {&ModelSettingsForm::revision, " 5", "Invalid hardware revision!"},
      {&ModelSettingsForm::macAddress, "", kInvalidMacStart},
      {&ModelSettingsForm::macAddress, "00-1B-2C-0A-0B-0", kInvalidMacStart},  // 16 characters
      {&ModelSettingsForm::macAddress, "00-1B-2C-0A-0B-0G", kInvalidMacStart},
      {&ModelSettingsForm::macAddress, "00-1B-2D-0A-0B-0C", kInvalidMacStart},
      {&ModelSettingsForm::keyboardSwitch, "", "Invalid keyboard switch!"},
      {&ModelSettingsForm::keyboardSwitch, "0", "Invalid keyboard switch!"},
      {&ModelSettingsForm::keyboardSwitch, "000", "Invalid keyboard switch!"},
      {&ModelSettingsForm::keyboardSwitch, "0G", "Invalid keyboard switch!"},
  };
  // One start is enough for all rows, since a rejected and then cancelled form leaves the scanner
  // unchanged.
  StartSelected({{"boardLetter", ""}});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " for \"" + row.value + "\"");
    Forget();
    // The number of boxes is remembered because they add up over the rows; the loop expects
    // exactly one more per row.
    const size_t boxesBefore = prompts.BoxCount();
    Answer({[&row](ModelSettingsForm& f) { f.*row.field = row.value; }});
    EXPECT_EQ(Run(), -2);
    const std::vector<std::string> boxes = prompts.BoxTexts();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().rfind(row.text, 0), 0u) << boxes.back();
    // First the form as read, then the rejected one again, which is cancelled because the single
    // edit is used up.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(Exchanges(), std::vector<std::string>{"R90"}) << "nothing written";
  }
}

// The configured ranges replace the default one, both in the check and in the box text, where each
// is completed with XX for the free half. 00-60-C2 differs from the second range only in its
// middle byte, which shows that all three bytes have to match.
TEST_F(ModelSettingsTest, InvalidAddressTextListsTheValidRanges) {
  profile.WriteString(kSectionFactoryVersion, kKeyMacAddressRanges, "00-1B-2C 00-50-C2");
  StartSelected();
  Answer({[](ModelSettingsForm& f) { f.macAddress = "00-60-C2-01-02-03"; },
          [](ModelSettingsForm& f) { f.macAddress = "00-50-C2-01-02-03"; }});
  ASSERT_EQ(Run(), 1) << engine().messageText;
  EXPECT_EQ(prompts.BoxTexts(),
            std::vector<std::string>{
                "Invalid MAC address!\r\n\r\nFormat is:\r\n\rXX-XX-XX-XX-XX-XX or\r\n"
                "XX:XX:XX:XX:XX:XX or\r\nXX.XX.XX.XX.XX.XX\r\n\r\nValid address ranges:\r\n"
                "\r\n00-1B-2C-XX-XX-XX\r\n00-50-C2-XX-XX-XX"});
  EXPECT_EQ(WrittenData(kMacBuffer), std::vector<std::string>{MacRecordHex("0050C2010203")});
  EXPECT_EQ(Info()["mac"], "00-50-C2-01-02-03");
}

// The separator affects just the text kept in the entry. The bytes written are the same as for a
// dash, and the simulated scanner reports its address with dashes regardless.
TEST_F(ModelSettingsTest, AddressTakesTheScannersSeparator) {
  StartSelected({{"network", {{"ip", ""}, {"hostName", ""}, {"macSeparator", ":"}}}});
  ASSERT_EQ(Entry().macSeparator, u':');
  Answer({[](ModelSettingsForm& f) { f.macAddress = "001B2C0A0B0C"; }});
  ASSERT_EQ(Run(), 1) << engine().messageText;
  EXPECT_EQ(Entry().macAddressText, "00:1B:2C:0A:0B:0C");
  EXPECT_EQ(WrittenData(kMacBuffer), std::vector<std::string>{MacRecordHex("001B2C0A0B0C")});
  EXPECT_EQ(Info()["mac"], "00-1B-2C-0A-0B-0C");
}

// When the scanner has no writable address, the MAC settings are not needed, so a malformed access
// code must not keep the model from being changed.
TEST_F(ModelSettingsTest, ScannerWithoutAddressGetsOnlyTheModel) {
  // Not even malformed MAC settings matter then.
  profile.WriteString(kSectionFactoryVersion, kKeyMacAccessCode, "short");
  StartSelected({{"macWritable", false}});
  // A copy taken before the run, because a successful address write would replace the entry's
  // text.
  const std::string searched = Entry().macAddressText;
  Answer({[](ModelSettingsForm& f) { f.variant = "C"; }});
  ASSERT_EQ(Run(), 1) << engine().messageText;
  EXPECT_EQ(WriteSequence(), std::vector<int>{kModelBuffer});
  EXPECT_EQ(Info()["productId"], "00-SUD-C05");
  // No address written: the entry keeps the network page's text, which the scanner still shows.
  EXPECT_EQ(Entry().macAddressText, searched);
}

// The scanner's code is put into the message as four hex digits, so 0x2C0A reads "(2C0A)". A
// refused model write stops before the address is sent. A refused address write comes too late for
// the model, which stays changed: 00-SUD-A05 has become 00-SUD-B05.
TEST_F(ModelSettingsTest, RefusedWritesReportTheScannersCode) {
  struct Row {
    json faults;
    const char* accessCode;  // the profile's; the scanner's is QEL-MAC-ACCESS-CODE1
    std::string text;
    std::vector<int> writes;
    const char* productIdAfter;
  };
  const Row rows[] = {
      {json::array({{{"op", "scanWriteBuffer"}, {"buffer", kModelBuffer}, {"asc", 0x2C0A}}}),
       "QEL-MAC-ACCESS-CODE1", "Write Product ID Error (2C0A)!", {kModelBuffer}, "00-SUD-A05"},
      {json::array({{{"op", "scanWriteBuffer"}, {"buffer", kMacBuffer}, {"asc", 0x3B1F}}}),
       "QEL-MAC-ACCESS-CODE1", "Write MAC Address Error (3B1F)!", {kModelBuffer, kMacBuffer},
       "00-SUD-B05"},
      // A code the scanner does not know: its own refusal, after the model record was taken.
      {json::array(), "QEL-MAC-ACCESS-CODE9", "Write MAC Address Error (2602)!",
       {kModelBuffer, kMacBuffer}, "00-SUD-B05"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    profile.WriteString(kSectionFactoryVersion, kKeyMacAccessCode, row.accessCode);
    StartSelected({{"faults", row.faults}});
    Answer({[](ModelSettingsForm& f) { f.variant = "B"; }});
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(engine().messageText, row.text);
    EXPECT_EQ(WriteSequence(), row.writes);
    EXPECT_EQ(Info()["productId"], row.productIdAfter);
    // The address must still be the original one in all three cases, also where the address record
    // was sent and refused.
    EXPECT_EQ(Info()["mac"], ScannerMac());
    EXPECT_EQ(prompts.BoxCount(), 0u) << "the download thread shows the text";
  }
}

// The settings are checked after the model record is read but before the dialog opens, so the user
// doesn't fill in a form that can't be written.
TEST_F(ModelSettingsTest, MalformedMacSettingsStopBeforeAnythingIsWritten) {
  struct Row {
    const char* key;
    const char* value;
  };
  const Row rows[] = {
      {kKeyMacAccessCode, "SECRET-TOO-SHORT"},
      {kKeyMacAccessCode, "SECRET-MUCH-TOO-LONG-CODE"},
      {kKeyMacAddressRanges, "00-1B-2C-00"},
      {kKeyMacAddressRanges, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " = " + row.value);
    // Removing both keys first leaves exactly one malformed value per row, and the message must
    // name that key.
    profile.Remove(kSectionFactoryVersion, kKeyMacAccessCode);
    profile.Remove(kSectionFactoryVersion, kKeyMacAddressRanges);
    profile.WriteString(kSectionFactoryVersion, row.key, row.value);
    StartSelected();
    AnswerOk();
    EXPECT_EQ(Run(), -1);
    const std::string& text = engine().messageText;
    EXPECT_NE(text.find(std::string("\"") + row.key + "\""), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(shown.size(), 0u);
    EXPECT_EQ(Exchanges(), std::vector<std::string>{"R90"});
    EXPECT_EQ(Info()["productId"], "00-SUD-A05");
  }
}

// The window is brought up when automatic mode is on and something was written; a cancelled form
// or manual mode posts nothing.
TEST_F(ModelSettingsTest, AutomaticModeShowsTheWindowAfterAWrite) {
  struct Row {
    int automatic;
    bool ok;
    size_t posts;
  };
  const Row rows[] = {{1, true, 1}, {1, false, 0}, {0, true, 0}};
  StartSelected();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.automatic) + (row.ok ? " OK" : " Cancel"));
    // The rows share one started scanner, so the window messages of the row before have to be
    // dropped, or the counts would add up.
    Forget();
    engine().automaticMode = row.automatic;
    if (row.ok) {
      AnswerOk();
    } else {
      Answer({});
    }
    EXPECT_EQ(Run(), row.ok ? 1 : -2);
    const auto posts = window.Messages(UM_SHOW_WINDOW);
    ASSERT_EQ(posts.size(), row.posts);
    for (const RecordedMessage& m : posts) {
      // Posted rather than sent, so the job does not wait for the window to handle it.
      EXPECT_FALSE(m.sent);
      EXPECT_EQ(m.wparam, 0u);
      EXPECT_EQ(m.lparam, 0);
    }
  }
}

// A failed read is treated like a model that needs no question: result 0, no dialog, and the text
// from before stays in messageText.
TEST_F(ModelSettingsTest, UnreadableModelRecordEndsQuietly) {
  StartSelected({{"faults", json::array({{{"op", "scanReadBuffer"}, {"buffer", kModelBuffer}}})}});
  AnswerOk();
  engine().messageText = "before";
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(shown.size(), 0u);
  EXPECT_EQ(engine().messageText, "before");
  EXPECT_EQ(WriteSequence(), std::vector<int>{});
}

// Rewriting and validity are separate results. Twelve digits, or six pairs with any mix of '-',
// ':' and '.', are rewritten with the entry's separator even if the range then fails, as
// 001B2D0A0B0C shows. Text of another shape, length or separator comes back unchanged. Lower-case
// digits are refused, also behind a valid range, so callers have to convert to upper case first.
TEST(NormalizeMacAddressTest, FormsOfAnAddress) {
  const std::vector<MacRange> ranges = {{"00", "1B", "2C"}, {"00", "50", "C2"}};
  struct Row {
    char16_t separator;
    const char* in;
    bool valid;
    const char* out;  // the text afterwards
  };
  const Row rows[] = {
      {u'-', "001B2C0A0B0C", true, "00-1B-2C-0A-0B-0C"},
      {u':', "001B2C0A0B0C", true, "00:1B:2C:0A:0B:0C"},
      {u'-', "00:1B:2C:0A:0B:0C", true, "00-1B-2C-0A-0B-0C"},
      {u':', "00.1B.2C.0A.0B.0C", true, "00:1B:2C:0A:0B:0C"},
      {u'.', "00-50-C2-0A-0B-0C", true, "00.50.C2.0A.0B.0C"},
      {u'-', "00:1B.2C-0A:0B.0C", true, "00-1B-2C-0A-0B-0C"},
      // Outside the ranges: rewritten all the same.
      {u'-', "00:1B:2D:0A:0B:0C", false, "00-1B-2D-0A-0B-0C"},
      {u'-', "001B2D0A0B0C", false, "00-1B-2D-0A-0B-0C"},
      {u'-', "00-1b-2c-0a-0b-0c", false, "00-1b-2c-0a-0b-0c"},  // upper case only
      {u'-', "00-1B-2C-0a-0b-0c", false, "00-1B-2C-0a-0b-0c"},
      {u'-', "00-1B-2C-0A-0B-0G", false, "00-1B-2C-0A-0B-0G"},
      {u'-', "00-1B-2C-0A-0B-0", false, "00-1B-2C-0A-0B-0"},
      {u'-', "00-1B-2C-0A-0B-0C0", false, "00-1B-2C-0A-0B-0C0"},
      {u'-', "00_1B_2C_0A_0B_0C", false, "00_1B_2C_0A_0B_0C"},
      {u'-', "001B2C0A0B0", false, "001B2C0A0B0"},
      {u'-', "", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    ScannerEntry entry;
    // The separator is the one thing these rows set in the entry; the ranges are passed separately
    // and not read from the profile.
    entry.macSeparator = row.separator;
    // A copy of its own per row, because the function rewrites the text in place.
    std::string text = row.in;
    EXPECT_EQ(NormalizeMacAddress(entry, text, ranges), row.valid);
    EXPECT_EQ(text, row.out);
  }
}

}  // namespace
}  // namespace pellamar
