/*
 * Drives RestoreIdentity against a simulated scanner that has lost its MAC address and serial
 * number while the engine's entry still holds both. StartRestore builds that state, a test then
 * changes the entry, the engine flags or the queued answer, and Run makes the call. The results
 * are read from several sides: the return value, the engine's flags and message text, the buffers
 * written in order, the scanner's own state through Info, and the boxes and messages shown. An
 * answer has to be queued before Run except in wizard mode, where no question appears.
 */
#include "service/restore_identity.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "service/mac_settings.h"
#include "support/selected_scanner_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// The order of writes is part of what the tests check: MAC address, then serial number, then
// reboot, with the reboot left out when nothing was restored.
constexpr int kMacBuffer = 0xF4;
constexpr int kSerialBuffer = 0x29;
constexpr int kRebootBuffer = 0x83;
constexpr const char* kQuestion = "Do you want to restore the scanners MAC address and serialnumber ?";
constexpr const char* kDone = "Scanner MAC address and serial number successfully restored.";
// What the search recorded before the flash image; the scanner holds none now.
constexpr const char* kRecordedMac = "00-1B-2C-AA-BB-CC";
// Has to stay longer than ten characters, because one row of FailuresStopAtTheirStep lets the
// scanner keep just ten and expects the difference to be noticed.
constexpr const char* kRecordedSerial = "ZQ7777777777";

class RestoreIdentityTest : public SelectedScannerTest {
 protected:
  // Entries in `changes` are added to the erased scanner or replace its values by key, so
  // {"neverReturns", true} leaves the empty MAC address and serial number in place. Call this
  // before changing Entry(), since it sets both presence flags back to 1.
  void StartRestore(const json& changes = json::object()) {
    // The scanner as the flash image left it: without MAC address and serial number.
    json erased = {{"mac", "00-00-00-00-00-00"}, {"serialNumber", ""}};
    erased.update(changes);
    StartSelected(erased);
    // A restore follows a flash image job: a parts job whose files are a flash image.
    engine().job = JobKind::kFlashImage;
    engine().flashImageMode = 1;
    ScannerEntry& e = Entry();
    // The same address as kRecordedMac, as bytes. Change the two together: one test expects these
    // bytes in the write, and Info is compared with the text.
    e.macAddress = {0x00, 0x1B, 0x2C, 0xAA, 0xBB, 0xCC};
    e.macAddressValid = 1;
    e.macAddressText = kRecordedMac;
    e.serialNumber = kRecordedSerial;
    e.serialNumberPresent = 1;
  }
  // The fixture's id can hold another value after this call, because a rebooted scanner may come
  // back under a new identifier.
  int Run() { return RestoreIdentity(engine(), id, 10); }

  // One value per message shown, in order, so the list can be laid beside window.Texts().
  std::vector<WParam> ShownSticky() { return window.Values(UM_SHOW_MESSAGE); }
};

// A refusal counts as success: the result is 0, both restore flags end up 0 although the entry
// holds both values, and the scanner stays open.
TEST_F(RestoreIdentityTest, AnsweringNoRestoresNothing) {
  StartRestore();
  prompts.QueueAnswer(PromptAnswer::No);
  EXPECT_EQ(Run(), 0);
  const auto boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kQuestion);
  EXPECT_EQ(boxes[0].icon, PromptIcon::Question);
  EXPECT_EQ(boxes[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(engine().restoreMacAddress, 0);
  EXPECT_EQ(engine().restoreSerialNumber, 0);
  EXPECT_EQ(Operations(), std::vector<std::string>{}) << "nothing sent, no reboot";
  EXPECT_EQ(engine().scannerOpen, 1);
}

TEST_F(RestoreIdentityTest, YesRestoresBothAndRebootsTheScanner) {
  StartRestore({{"newIdOnReboot", true}});
  // Kept because Run replaces id once the scanner is back; the last check compares the two.
  const int32_t firstId = id;
  prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_EQ(Run(), 0) << engine().messageText;
  EXPECT_EQ(engine().restoreMacAddress, 1);
  EXPECT_EQ(engine().restoreSerialNumber, 1);

  // The payload is the six address bytes followed directly by the access code, both compared as
  // hex. The test sets no code in the profile, so the default one is expected.
  EXPECT_EQ(WrittenData(kMacBuffer),
            std::vector<std::string>{"001B2CAABBCC" + HexOf(kDefaultMacAccessCode)});
  // Both values go out before a single reboot, which the restart count of 1 confirms.
  EXPECT_EQ(WriteSequence(), (std::vector<int>{kMacBuffer, kSerialBuffer, kRebootBuffer}));
  EXPECT_EQ(Info()["mac"], kRecordedMac);
  EXPECT_EQ(Info()["serialNumber"], kRecordedSerial);
  EXPECT_EQ(Info()["restarts"], 1);

  EXPECT_EQ(window.Texts(), (std::vector<std::string>{"MAC address has been restored.",
                                                      "Serial number has been restored.",
                                                      "Rebooting ..."}));
  // Matches the three texts by position: 1 for the two restored messages, 0 for "Rebooting ...".
  EXPECT_EQ(ShownSticky(), (std::vector<WParam>{1, 1, 0}));
  const auto boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, kDone);
  EXPECT_EQ(boxes[1].icon, PromptIcon::Information);
  // Back and open again, under the identifier the wait found.
  EXPECT_EQ(engine().scannerOpen, 1);
  EXPECT_EQ(Info()["open"], 1);
  EXPECT_NE(id, firstId);
}

// Outside the wizard the entry's presence flags decide what a Yes restores. With 0/0 the question
// is still asked, but nothing is written and no reboot or final box follows.
TEST_F(RestoreIdentityTest, OnlyWhatTheSearchFoundIsRestored) {
  struct Row {
    int macValid;
    int serialPresent;
    std::vector<int> writes;
    size_t boxes;  // the question, and the final box after a reboot
  };
  const Row rows[] = {
      {0, 1, {kSerialBuffer, kRebootBuffer}, 2},
      {1, 0, {kMacBuffer, kRebootBuffer}, 2},
      {0, 0, {}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.macValid) + "/" + std::to_string(row.serialPresent));
    StartRestore();
    Entry().macAddressValid = row.macValid;
    Entry().serialNumberPresent = row.serialPresent;
    prompts.QueueAnswer(PromptAnswer::Yes);
    // Counting from here keeps boxes of earlier rows out of the figure for this one.
    const size_t boxesBefore = prompts.BoxCount();
    EXPECT_EQ(Run(), 0) << engine().messageText;
    EXPECT_EQ(WriteSequence(), row.writes);
    EXPECT_EQ(prompts.BoxCount() - boxesBefore, row.boxes);
    // Comparing two truth values checks both directions: a value marked present must be back on
    // the scanner, and one marked absent must not have been written.
    EXPECT_EQ(Info()["mac"] == kRecordedMac, row.macValid == 1);
    EXPECT_EQ(Info()["serialNumber"] == kRecordedSerial, row.serialPresent == 1);
  }
}

// In wizard mode the two restore flags are input rather than result, and the run leaves them as
// they were. The entry holds both values in every row, so the flags alone make the difference. No
// answer is queued because neither the question nor the final box may appear.
TEST_F(RestoreIdentityTest, WizardFollowsItsCheckBoxesWithoutABox) {
  struct Row {
    int restoreMac;
    int restoreSerial;
    std::vector<int> writes;
  };
  const Row rows[] = {
      {1, 0, {kMacBuffer, kRebootBuffer}},
      {0, 1, {kSerialBuffer, kRebootBuffer}},
      {1, 1, {kMacBuffer, kSerialBuffer, kRebootBuffer}},
      {0, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.restoreMac) + "/" + std::to_string(row.restoreSerial));
    StartRestore();
    engine().wizardMode = 1;
    engine().restoreMacAddress = row.restoreMac;
    engine().restoreSerialNumber = row.restoreSerial;
    EXPECT_EQ(Run(), 0) << engine().messageText;
    EXPECT_EQ(WriteSequence(), row.writes);
    EXPECT_EQ(prompts.BoxCount(), 0u);
    EXPECT_EQ(engine().restoreMacAddress, row.restoreMac);
    EXPECT_EQ(engine().restoreSerialNumber, row.restoreSerial);
  }
}

// The wait has to last the full 300 seconds and may overrun by less than two. Afterwards the
// scanner counts as closed, unlike after a refusal.
TEST_F(RestoreIdentityTest, RebootTimesOutAfterThreeHundredSeconds) {
  StartRestore({{"neverReturns", true}});
  prompts.QueueAnswer(PromptAnswer::Yes);
  const uint64_t start = clock.NowMilliseconds();
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(engine().messageText, "Reboot time-out!");
  EXPECT_GE(clock.NowMilliseconds() - start, 300000u);
  EXPECT_LT(clock.NowMilliseconds() - start, 302000u);
  EXPECT_EQ(prompts.BoxTexts(), std::vector<std::string>{kQuestion}) << "no final box";
  EXPECT_EQ(engine().scannerOpen, 0);
}

TEST_F(RestoreIdentityTest, CancelDuringTheRebootWait) {
  StartRestore();
  prompts.QueueAnswer(PromptAnswer::Yes);
  // The event is set before Run starts, yet the serial number is still written. The cancel
  // therefore takes effect in the wait, and its result is -2, distinct from the -1 of a failure.
  engine().cancelEvent.Set();
  EXPECT_EQ(Run(), -2);
  EXPECT_EQ(prompts.BoxTexts(), std::vector<std::string>{kQuestion});
  EXPECT_EQ(Info()["serialNumber"], kRecordedSerial) << "restored before the reboot";
}

TEST_F(RestoreIdentityTest, FailuresStopAtTheirStep) {
  struct Row {
    json changes;
    std::string text;
    std::vector<int> writes;
  };
  // The expected writes include the failing one, and nothing follows it. In the second row the
  // write itself succeeds, so the error can come only from checking what the scanner kept. In the
  // third, the sense code 0x2C0A has to appear in the text as hex digits.
  const Row rows[] = {
      {{{"faults", json::array({{{"op", "scanWriteBuffer"}, {"buffer", kMacBuffer}}})}},
       "Unable to restore MAC address!", {kMacBuffer}},
      // The scanner takes the write but keeps only ten characters.
      {{{"serialWriteKeeps", 10}}, "Unable to restore serial number!", {kMacBuffer, kSerialBuffer}},
      {{{"faults",
         json::array({{{"op", "scanWriteBuffer"}, {"buffer", kRebootBuffer}, {"asc", 0x2C0A}}})}},
       "FW Error (2C0A)!", {kMacBuffer, kSerialBuffer, kRebootBuffer}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    StartRestore(row.changes);
    prompts.QueueAnswer(PromptAnswer::Yes);
    const size_t boxesBefore = prompts.BoxCount();
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(engine().messageText, row.text);
    EXPECT_EQ(WriteSequence(), row.writes);
    EXPECT_EQ(Info()["restarts"], 0);
    EXPECT_EQ(prompts.BoxCount() - boxesBefore, 1u) << "only the question";
  }
}

// The code is checked before anything is sent, so a bad one also holds back the serial number. The
// message names the setting but must not show its value, which is why the test value contains a
// word to search for.
TEST_F(RestoreIdentityTest, MalformedAccessCodeWritesNothing) {
  profile.WriteString(kSectionFactoryVersion, kKeyMacAccessCode, "SECRET-TOO-SHORT");
  StartRestore();
  prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_EQ(Run(), -1);
  const std::string& text = engine().messageText;
  EXPECT_NE(text.find("\"MAC Access Code\""), std::string::npos) << text;
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  EXPECT_EQ(Operations(), std::vector<std::string>{}) << "not even the serial number";

  // Without a MAC address to restore the code is not needed.
  StartRestore();
  // The profile still holds the malformed code here, so success shows that it is not checked when
  // no MAC address is to be written.
  Entry().macAddressValid = 0;
  prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_EQ(Run(), 0) << engine().messageText;
  EXPECT_EQ(Info()["serialNumber"], kRecordedSerial);
}

}  // namespace
}  // namespace pellamar
