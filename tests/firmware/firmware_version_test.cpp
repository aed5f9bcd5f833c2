/*
 * Runs CheckFirmwareVersion on hand-built status records and checks its decision, message text,
 * boxes and two out values. StatusRecord turns a Record into the bytes the function reads, while
 * the engine's wizardMode, automaticMode and overwriteNewer fields select the path taken.
 * Interactive cases read back the boxes recorded by prompts; automatic ones look at the
 * UM_SHOW_MESSAGE entries in window. Answers have to be queued before the call, because the
 * questions are asked while it runs.
 */
#include "firmware/firmware_version.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/engine_fixture.h"

namespace pellamar {
namespace {

// Boxes are compared with these constants as whole strings, so the mix of \r\n and \n\r line ends
// must match the shown text exactly.
constexpr const char* kWarning =
    "WARNING:\r\n\r\nWhile download is in progress please do NOT :\n\r"
    "   - power off the scanner or your PC\n\r"
    "   - detach any cables from your scanner or PC\n\r"
    "   - cancel/close this application before completion\n\r\n\r"
    "Click OK to start download.";
constexpr const char* kFactory =
    "This update will set your configuration back to factory defaults!\r\n\r\n"
    "Do you want to Continue ?";
constexpr const char* kSettings = "Product settings have been changed. Scanner must reboot.";

// The defaults describe a scanner with older firmware. Tests change the verdict without touching
// the builds, since the verdict byte decides: 2 gives "newer firmware" even for 12000 against
// 12100.
struct Record {
  uint32_t scannerBuild = 12000;
  uint32_t packageBuild = 12100;
  uint8_t verdict = 1;
  bool factoryReset = false;
  std::string scannerSuffix = "";
  std::string packageSuffix = "";
  bool scannerTest = false;
  bool packageTest = false;
};

// Suffixes are copied without a terminator and rely on the zero-filled array to end them. The
// scanner suffix has bytes 48 to 87 before it would run into the package suffix, which has 40
// bytes up to the end of the record.
std::array<uint8_t, 128> StatusRecord(const Record& r) {
  std::array<uint8_t, 128> s{};
  // Writes the highest byte first: 12000 is 0x2EE0, so the scanner build fills bytes 1 to 4 with
  // 00 00 2E E0.
  const auto be32 = [&s](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  be32(1, r.scannerBuild);
  s[5] = r.scannerTest;
  be32(6, r.packageBuild);
  s[10] = r.packageTest;
  s[11] = r.verdict;
  s[13] = r.factoryReset;
  std::memcpy(&s[48], r.scannerSuffix.data(), r.scannerSuffix.size());
  std::memcpy(&s[88], r.packageSuffix.data(), r.packageSuffix.size());
  return s;
}

class CheckFirmwareVersionTest : public EngineTest {
 protected:
  VersionDecision Check(const Record& record, int32_t settingsChanged = 0) {
    const auto status = StatusRecord(record);
    return CheckFirmwareVersion(engine(), 1, status.data(), settingsChanged, &versionResult,
                                &rebootRequired);
  }
  int32_t versionResult = 0;
  int32_t rebootRequired = 0;
};

// The numbers read as if padded to eight digits and then stripped of the leading zeros they share,
// at most three in these rows. 12345 and 123456 give 00012345 and 00123456, share two zeros and
// end as 012345 and 123456; 305 and 306 share five but keep five digits.
TEST_F(CheckFirmwareVersionTest, BuildTextsTrimCommonZerosAfterTheTab) {
  struct Row {
    Record record;
    const char* scanner;
    const char* package;
  };
  const Row rows[] = {
      {{305, 306}, "00305", "00306"},
      {{12345, 123456}, "012345", "123456"},
      {{12345, 12400}, "12345", "12400"},
      {{12345678, 1}, "12345678", "00000001"},
      {{12345670, 1}, "12345670", "00000001"},  // its first zero does not follow the tab
      {{305, 306, 1, false, "beta", "", true, false}, "00305-beta (test)", "00306"},
      {{7, 9, 1, false, "", "rc1", false, true}, "00007", "00009-rc1 (test)"},
      {{4294967295u, 1}, "4294967295", "00000001"},
  };
  // In automatic mode the text ends with the verdict; interactively the update question would
  // follow it.
  engine().automaticMode = 1;
  for (const Row& row : rows) {
    ASSERT_EQ(Check(row.record), VersionDecision::kDownload);
    EXPECT_EQ(engine().messageText, std::string("Scanner has build :\t") + row.scanner +
                                        "\r\nBuild to download :\t" + row.package +
                                        "\r\n\r\nScanner has older firmware.")
        << row.scanner << " / " << row.package;
  }
}

TEST_F(CheckFirmwareVersionTest, WizardGoesOnWithoutComposingAnything) {
  engine().wizardMode = 1;
  engine().messageText = "before";
  // Verdict 0 otherwise means nothing to do, and 9 is not among the verdicts the other tests
  // accept, yet the wizard downloads for both: wizardMode takes precedence over the verdict.
  for (uint8_t verdict : {0, 2, 4, 9}) {
    EXPECT_EQ(Check({.verdict = verdict}), VersionDecision::kDownload);
  }
  EXPECT_EQ(engine().messageText, "before");
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(prompts.BoxCount(), 0u);
}

TEST_F(CheckFirmwareVersionTest, AutomaticModeDecidesWithoutBoxes) {
  struct Row {
    uint8_t verdict;
    int32_t overwriteNewer;
    VersionDecision result;
    const char* verdictText;  // shown in the message area; null: nothing shown
  };
  const Row rows[] = {
      {0, 0, VersionDecision::kNothingToDo, nullptr},
      {0, 1, VersionDecision::kNothingToDo, nullptr},
      {1, 0, VersionDecision::kDownload, "Scanner has older firmware."},
      {2, 0, VersionDecision::kNothingToDo, nullptr},
      {2, 1, VersionDecision::kDownload, "Scanner has newer firmware."},
      {3, 0, VersionDecision::kDownload, "Scanner has incomplete firmware."},
      {4, 0, VersionDecision::kDownload, "Scanner has INVALID firmware!"},
  };
  engine().automaticMode = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "verdict " << int(row.verdict) << ", -o " << row.overwriteNewer);
    // The rows share one window, so old messages are dropped here for the size check below to
    // count a single call.
    window.Clear();
    engine().overwriteNewer = row.overwriteNewer;
    versionResult = rebootRequired = 0;
    // settingsChanged is 1 in each row, so the zero out values below show that automatic mode
    // reports no reboot, even for verdict 0, where an interactive run sets both to 1.
    EXPECT_EQ(Check({.verdict = row.verdict}, 1), row.result);
    const auto shown = window.Messages(UM_SHOW_MESSAGE);
    if (row.verdictText == nullptr) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].wparam, 0u);
      EXPECT_TRUE(shown[0].text.ends_with(std::string("\r\n\r\n") + row.verdictText));
    }
    EXPECT_EQ(versionResult, 0);
    EXPECT_EQ(rebootRequired, 0);
  }
  EXPECT_EQ(prompts.BoxCount(), 0u);
}

TEST_F(CheckFirmwareVersionTest, UnknownVerdictIsAnError) {
  // In both modes the error text goes to messageText alone, with no box and no window message. The
  // verdict prints as unsigned, 255 and not -1.
  for (int32_t automatic : {0, 1}) {
    engine().automaticMode = automatic;
    EXPECT_EQ(Check({.verdict = 5}), VersionDecision::kFailed);
    EXPECT_EQ(engine().messageText, "Unknown firmware status (5)!");
    EXPECT_EQ(Check({.verdict = 255}), VersionDecision::kFailed);
    EXPECT_EQ(engine().messageText, "Unknown firmware status (255)!");
  }
  EXPECT_EQ(prompts.BoxCount(), 0u);
  EXPECT_TRUE(window.Messages().empty());
}

TEST(CheckFirmwareVersionInteractiveTest, SameFirmwareInformsAndAsksForANewSearch) {
  for (int32_t settingsChanged : {0, 1}) {
    SCOPED_TRACE(settingsChanged);
    // A new fixture per pass keeps the boxes of the first pass out of the second one's count.
    EngineFixture f;
    int32_t versionResult = 0, rebootRequired = 0;
    const auto status = StatusRecord({.scannerBuild = 12000, .packageBuild = 12000, .verdict = 0});
    EXPECT_EQ(CheckFirmwareVersion(f.engine(), 1, status.data(), settingsChanged, &versionResult,
                                   &rebootRequired),
              VersionDecision::kNothingToDo);
    const auto boxes = f.prompts.Boxes();
    ASSERT_EQ(boxes.size(), settingsChanged ? 2u : 1u);
    EXPECT_EQ(boxes[0].icon, PromptIcon::Information);
    EXPECT_EQ(boxes[0].text,
              "Scanner has build :\t12000\r\nBuild to download :\t12000\r\n\r\n"
              "Scanner is already updated with selected firmware.");
    if (settingsChanged) {
      EXPECT_EQ(boxes[1].text, kSettings);
    }
    EXPECT_EQ(versionResult, 1);
    EXPECT_EQ(rebootRequired, settingsChanged);
  }
}

TEST(CheckFirmwareVersionInteractiveTest, QuestionsDecideTheDownload) {
  using A = PromptAnswer;
  using D = VersionDecision;
  struct Row {
    const char* name;
    bool factoryReset;
    int32_t settingsChanged;
    std::vector<A> answers;
    VersionDecision result;
    std::vector<std::string> laterBoxes;  // after the update question
    int32_t rebootRequired;
    bool clearedMessage;  // UM_SHOW_MESSAGE(0) with an empty text
  };
  // A No to the update question still reports changed settings and asks for the reboot. A No to
  // the factory reset does not: in the last row settingsChanged is 1, yet no settings box follows
  // and rebootRequired stays 0.
  const Row rows[] = {
      {"yes", false, 0, {A::Yes}, D::kDownload, {kWarning}, 0, false},
      {"no", false, 0, {A::No}, D::kDeclined, {}, 0, true},
      {"no with changed settings", false, 1, {A::No}, D::kDeclined, {kSettings}, 1, true},
      {"yes, factory yes", true, 0, {A::Yes, A::Yes}, D::kDownload, {kFactory, kWarning}, 0,
       false},
      {"yes, factory no", true, 1, {A::Yes, A::No}, D::kDeclined, {kFactory}, 0, true},
  };
  for (const Row& row : rows) {
    for (uint8_t verdict : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << row.name << ", verdict " << int(verdict));
      EngineFixture f;
      for (A answer : row.answers) f.prompts.QueueAnswer(answer);
      int32_t versionResult = 0, rebootRequired = 0;
      const auto status = StatusRecord({.verdict = verdict, .factoryReset = row.factoryReset});
      EXPECT_EQ(CheckFirmwareVersion(f.engine(), 1, status.data(), row.settingsChanged,
                                     &versionResult, &rebootRequired),
                row.result);
      const auto boxes = f.prompts.Boxes();
      ASSERT_EQ(boxes.size(), 1 + row.laterBoxes.size());
      EXPECT_EQ(boxes[0].icon, PromptIcon::Question);
      EXPECT_EQ(boxes[0].buttons, PromptButtons::YesNo);
      EXPECT_TRUE(boxes[0].text.starts_with("Scanner has build :\t"));
      // Verdict 4 ends its sentence with an exclamation mark, verdicts 1 to 3 with a full stop.
      EXPECT_TRUE(boxes[0].text.ends_with("firmware.\r\n\r\nDo you want to update ?") ||
                  boxes[0].text.ends_with("firmware!\r\n\r\nDo you want to update ?"));
      for (size_t i = 0; i < row.laterBoxes.size(); ++i) {
        EXPECT_EQ(boxes[i + 1].text, row.laterBoxes[i]);
      }
      EXPECT_EQ(rebootRequired, row.rebootRequired);
      EXPECT_EQ(versionResult, row.rebootRequired);
      const auto shown = f.window.Messages(UM_SHOW_MESSAGE);
      // Declining wipes the message area by showing an empty text; accepting sends it nothing.
      if (row.clearedMessage) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].wparam, 0u);
        EXPECT_EQ(shown[0].text, "");
      } else {
        EXPECT_TRUE(shown.empty());
      }
    }
  }
}

// Verdict 0 with settingsChanged 1 is the case in which the interactive test sees both out values
// become 1, so both null pointers matter here. The two boxes still appear.
TEST_F(CheckFirmwareVersionTest, OutValuesMayBeAbsent) {
  const auto status = StatusRecord({.verdict = 0});
  EXPECT_EQ(CheckFirmwareVersion(engine(), 1, status.data(), 1, nullptr, nullptr),
            VersionDecision::kNothingToDo);
  EXPECT_EQ(prompts.BoxCount(), 2u);
}

}  // namespace
}  // namespace pellamar
