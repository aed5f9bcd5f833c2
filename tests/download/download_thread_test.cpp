// The package job of the download thread, from opening the scanner to its reboot: the version
// decision, the switch to download mode, cancels and failures during the transfer, and what
// follows the reboot.
#include "download/download_thread.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

size_t IndexOf(const std::vector<std::string>& steps, const std::string& step, size_t from = 0) {
  return static_cast<size_t>(
      std::find(steps.begin() + static_cast<std::ptrdiff_t>(from), steps.end(), step) -
      steps.begin());
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A status record that only carries the given bytes.
std::vector<uint8_t> StatusRecord(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  std::vector<uint8_t> record(128, 0);
  for (const auto& [at, value] : bytes) record[at] = value;
  return record;
}

// Sets cancelEvent when the job starts sending its first file (on the worker, before the chunk).
void CancelAtFirstFile(RecordingMessageTarget& window, DownloadEngine& engine) {
  window.On(UM_SHOW_MESSAGE, [&engine](const RecordedMessage& m) {
    if (m.text.rfind("Downloading file: ", 0) == 0) engine.cancelEvent.Set();
    return intptr_t{0};
  });
}

TEST_F(DownloadJobTest, PackageUpdateRunsFromOpeningToReboot) {
  Search();
  ASSERT_EQ(engine().scannerCount, 1);
  ChoosePackage();
  prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
  const RecordedMessage end = RunJob();
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(Outcome().ending, JobEnding::kCompleted);
  EXPECT_TRUE(Outcome().changes.firmware);
  EXPECT_EQ(Outcome().buildBefore, "12000");
  EXPECT_EQ(Outcome().buildAfter, "12500");
  EXPECT_EQ(Info()["build"], 12500);
  EXPECT_EQ(Info()["downloadState"], 0);  // normal operation
  EXPECT_EQ(window.Texts().back(), "Download completed successfully.");
}

// Cancelling is offered exactly in the phases that may be interrupted: off at the start, on for
// the transfer, off for the installation (before 0x82), on once the reboot command has gone; a
// cancelled transfer turns it off before the end phase's reboot command and on after it.
TEST_F(DownloadJobTest, CancelIsOfferedPhaseByPhase) {
  struct Seen {
    WParam enabled;
    size_t installs;  // 0x82 commands sent so far
    size_t reboots;   // 0x83 commands sent so far
    bool operator==(const Seen&) const = default;
  };
  struct Case {
    const char* name;
    bool cancel;
    std::vector<Seen> expected;
  };
  const Case cases[] = {
      {"update", false, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
      {"cancelled transfer", true, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search();
    ChoosePackage();
    prompts.QueueAnswer(PromptAnswer::Yes);
    if (c.cancel) CancelAtFirstFile(window, engine());
    std::vector<Seen> seen;
    window.On(UM_ENABLE_CANCEL, [&](const RecordedMessage& m) {
      const std::vector<std::string> steps = Steps();
      seen.push_back({m.wparam, CountOf(steps, "W82"), CountOf(steps, "W83")});
      return intptr_t{0};
    });
    RunJob();
    window.On(UM_ENABLE_CANCEL, nullptr);
    window.On(UM_SHOW_MESSAGE, nullptr);
    EXPECT_EQ(seen, c.expected);
  }
}

// A cancel during the transfer ends through the cancel exit, and the end phase still reboots the
// scanner out of download mode; its own report comes last.
TEST_F(DownloadJobTest, CancelledTransferStillRebootsTheScanner) {
  Search();
  ChoosePackage();
  prompts.QueueAnswer(PromptAnswer::Yes);
  CancelAtFirstFile(window, engine());

  const RecordedMessage end = RunJob();
  EXPECT_EQ(end.wparam, 0u);
  EXPECT_EQ(Outcome().ending, JobEnding::kCancelled);
  EXPECT_FALSE(Outcome().changed());
  const std::vector<std::string> texts = window.Texts();
  const size_t cancelled = IndexOf(texts, "Download cancelled!");
  ASSERT_LT(cancelled, texts.size());
  EXPECT_LT(IndexOf(texts, "Rebooting ...", cancelled), texts.size());
  EXPECT_EQ(texts.back(), "Reboot completed successfully.");
  const std::vector<std::string> steps = Steps();
  EXPECT_EQ(CountOf(steps, "W85"), 0u) << "cancelled before the first chunk";
  EXPECT_EQ(CountOf(steps, "W83"), 1u);
  EXPECT_LT(IndexOf(steps, "W83"), IndexOf(steps, "W80", IndexOf(steps, "W83")))
      << "the session command follows the reboot";
  EXPECT_EQ(steps.back(), "scanReleaseLib");
  EXPECT_EQ(Info()["downloadState"], 0);
  EXPECT_EQ(Info()["build"], 12000);
  EXPECT_EQ(Info()["restarts"], 2);  // download mode and the end phase's reboot
  EXPECT_EQ(Boxes().size(), 2u) << "the question and the warning, no error box";
}

// A part file the scanner refuses during the transfer: the error exit never reboots, so the
// scanner stays in download mode; the end phase still releases it, sends 0x80 and closes it.
TEST_F(DownloadJobTest, RefusedPartLeavesTheScannerInDownloadMode) {
  json scanner = SimFixture::Scanner("scanner-1");
  scanner["faults"] = {
      {{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 1}, {"deviceError", 7}}};
  Search(SimFixture::Config({scanner}));
  ChoosePackage();
  prompts.QueueAnswer(PromptAnswer::Yes);

  const RecordedMessage end = RunJob();
  EXPECT_EQ(end.wparam, 1u);  // the scanner has been switched: search again
  EXPECT_EQ(Outcome().ending, JobEnding::kFailed);
  EXPECT_EQ(Outcome().step, JobStep::kTransfer);
  EXPECT_FALSE(Outcome().changed());
  const std::string text = "Invalid firmware part file (" + engine().packageFolder + "main.qel)!";
  const std::vector<std::string> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), text);
  EXPECT_EQ(window.Texts().back(), text);
  const std::vector<std::string> steps = Steps();
  EXPECT_EQ(CountOf(steps, "W83"), 0u);
  const std::vector<std::string> last(steps.end() - 4, steps.end());
  EXPECT_EQ(last, (std::vector<std::string>{"scanReleaseUnit", "W80", "scanCloseScanner",
                                            "scanReleaseLib"}));
  EXPECT_EQ(Info()["downloadState"], 1);
  EXPECT_EQ(Info()["open"], 0);
}

// A scanner that already runs the package's build, in the main dialog: one information box, no
// transfer, a new search. With model settings entered just before (an unset model), the second
// box announces the reboot, which the end phase does.
TEST_F(DownloadJobTest, ScannerAlreadyUpdatedIsNotDownloaded) {
  const std::string verdict =
      "Scanner has build :\t12500\r\nBuild to download :\t12500\r\n\r\n"
      "Scanner is already updated with selected firmware.";
  const std::string changed = "Product settings have been changed. Scanner must reboot.";
  struct Case {
    const char* productId;
    bool unsetModel;  // the dialog is shown, its settings written, and the scanner rebooted
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"00-SUD-A05", false, {verdict}},
      {"00", true, {verdict, changed}},
  };
  prompts.OnModelSettings([](ModelSettingsForm& form) {
    form.variant = "A";
    form.revision = "5 (05H)";
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productId);
    Search(SimFixture::Config({SimFixture::Scanner(
        "scanner-1", {{"productId", c.productId}, {"firmware", {{"build", 12500}}}})}));
    ChoosePackage();
    const int dialogs = prompts.ModelSettingsShown();

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, 1u);
    EXPECT_EQ(Outcome().ending, JobEnding::kNothingToDo);
    EXPECT_EQ(Outcome().changes.settings, c.unsetModel);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(prompts.ModelSettingsShown() - dialogs, c.unsetModel ? 1 : 0);
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W81") + CountOf(steps, "W85"), 0u);
    EXPECT_EQ(CountOf(steps, "W83"), c.unsetModel ? 1u : 0u);
    EXPECT_EQ(Info()["restarts"], c.unsetModel ? 1 : 0);
    EXPECT_EQ(Info()["productId"], "00-SUD-A05");
    if (c.unsetModel) {
      EXPECT_EQ(window.Texts().back(), "Reboot completed successfully.");
    }
  }
}

// A download whose model settings dialog is cancelled did not happen: the cancel exit, before
// anything is sent for the download.
TEST_F(DownloadJobTest, CancelledModelDialogCancelsTheDownload) {
  Search(SimFixture::Config({SimFixture::Scanner("scanner-1", {{"productId", "00"}})}));
  ChoosePackage();  // no model dialog script: the dialog is cancelled

  const RecordedMessage end = RunJob();
  EXPECT_EQ(prompts.ModelSettingsShown(), 1);
  EXPECT_EQ(end.wparam, 0u);
  EXPECT_EQ(Outcome().ending, JobEnding::kCancelled);
  EXPECT_EQ(Outcome().step, JobStep::kModelSettings);
  EXPECT_EQ(window.Texts().back(), "Download cancelled!");
  EXPECT_TRUE(Boxes().empty());
  const std::vector<std::string> steps = Steps();
  EXPECT_EQ(CountOf(steps, "W84"), 0u) << "no package description";
  EXPECT_EQ(CountOf(steps, "W83"), 0u);
  EXPECT_EQ(CountOf(steps, "W80"), 1u) << "only the end phase's";
  EXPECT_EQ(Info()["productId"], "00");
}

// The bit of value 4 of networkFlags: such a scanner keeps its connection when it is switched to
// download mode, so it is neither released before 0x81 or 0x86 nor waited for; every other
// scanner is released, waited for with "Initializing ..." and reserved again under its new id.
TEST_F(DownloadJobTest, KeptConnectionSkipsTheReinitialisation) {
  struct Case {
    const char* name;
    bool network;
    bool parts;
  };
  const Case cases[] = {
      {"usb package", false, false},
      {"network package", true, false},
      {"usb parts", false, true},
      {"network parts", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search(SimFixture::Config({c.network
                                   ? SimFixture::NetworkScanner("scanner-1", "10.0.0.5", "scan-5")
                                   : SimFixture::Scanner("scanner-1")}));
    ASSERT_EQ((engine().scanners[0].networkFlags & 4) != 0, c.network);
    if (c.parts) {
      const std::string folder = sim->WritePackage();
      ChooseParts({folder + "main.qel", folder + "scan.qel"});
    } else {
      ChoosePackage();
      prompts.QueueAnswer(PromptAnswer::Yes);
    }

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, 1u);
    EXPECT_EQ(Outcome().ending, JobEnding::kCompleted);
    EXPECT_EQ(window.Texts().back(), "Download completed successfully.");
    const std::vector<std::string> steps = Steps();
    const size_t mode = IndexOf(steps, c.parts ? "W86" : "W81");
    const size_t transfer = IndexOf(steps, "W85");
    ASSERT_LT(mode, transfer);
    EXPECT_EQ(steps[mode - 1] == "scanReleaseUnit", !c.network);
    const std::vector<std::string> between(steps.begin() + static_cast<std::ptrdiff_t>(mode),
                                           steps.begin() + static_cast<std::ptrdiff_t>(transfer));
    EXPECT_EQ(CountOf(between, "scanReserveUnit"), c.network ? 0u : 1u);
    EXPECT_EQ(CountOf(between, "scanCloseScanner"), c.network ? 0u : 1u);
    EXPECT_EQ(Contains(window.Texts(), "Initializing ..."), !c.network);
    EXPECT_EQ(Info()["restarts"], c.network ? 1 : 2);
  }
}

// A verdict the tool does not know ends through the error exit with the comparison's text, before
// download mode.
TEST_F(DownloadJobTest, UnknownVerdictEndsThroughTheErrorExit) {
  Faulty();
  for (const uint8_t verdict : {5, 255}) {
    SCOPED_TRACE(static_cast<int>(verdict));
    Search();
    ChoosePackage();
    Faulty().Replace("scanReadBuffer", 0x80, StatusRecord({{11, verdict}}), 1, 0);

    const RecordedMessage end = RunJob();
    const std::string text = "Unknown firmware status (" + std::to_string(verdict) + ")!";
    EXPECT_EQ(end.wparam, 0u);
    EXPECT_EQ(Outcome().ending, JobEnding::kFailed);
    EXPECT_EQ(Outcome().step, JobStep::kVersionCheck);
    EXPECT_EQ(Outcome().text, text);
    EXPECT_EQ(Boxes(), std::vector<std::string>{text});
    EXPECT_EQ(window.Texts().back(), text);
    EXPECT_EQ(CountOf(Steps(), "W81"), 0u);
  }
}

// What the status records after a restart decide: a scanner not in download mode after the switch,
// or not back in normal operation after the reboot, fails the job; with the package beside the
// program, a scanner that no longer accepts the package makes the update incomplete (its
// firmwareStatus 4).
TEST_F(DownloadJobTest, StatusAfterARestartDecidesTheResult) {
  struct Case {
    const char* name;
    bool besideProgram;
    const char* armedAt;  // the text after which status reads are replaced
    uint32_t nthRead;     // the status read then replaced, 0 = none
    std::vector<uint8_t> record;
    const char* text;
    bool box;
    size_t reboots;
    uint8_t firmwareStatus;
    JobEnding ending;
  };
  const Case cases[] = {
      {"not in download mode", false, "Initializing ...", 1, StatusRecord({{12, 0}}),
       "Scanner is not in download mode!", true, 0, kFirmwareOlder, JobEnding::kFailed},
      {"still in download mode", false, "Rebooting...", 1, StatusRecord({{12, 1}}),
       "Firmware download was NOT successfull!", true, 1, kFirmwareOlder, JobEnding::kFailed},
      {"package refused afterwards", true, "Rebooting...", 2, StatusRecord({{0, 5}}),
       "Download not yet complete!", false, 1, kFirmwareInvalid, JobEnding::kIncomplete},
      {"package accepted afterwards", true, "Rebooting...", 0, {},
       "Download completed successfully.", false, 1, kFirmwareSame, JobEnding::kCompleted},
  };
  Faulty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search();
    FaultyScanLibrary& faulty = Faulty();
    ChoosePackage();
    engine().packageBesideProgram = c.besideProgram ? 1 : 0;
    engine().wizardMode = c.besideProgram ? 1 : 0;  // a package beside the program runs the wizard
    if (!c.besideProgram) prompts.QueueAnswer(PromptAnswer::Yes);  // the wizard asks nothing
    window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage& m) {
      if (m.text == c.armedAt && c.nthRead > 0) {
        faulty.Replace("scanReadBuffer", 0x80, c.record, c.nthRead);
      }
      return intptr_t{0};
    });

    const RecordedMessage end = RunJob();
    window.On(UM_SHOW_MESSAGE, nullptr);
    EXPECT_EQ(end.wparam, 1u);
    EXPECT_EQ(Outcome().ending, c.ending);
    EXPECT_EQ(window.Texts().back(), c.text);
    EXPECT_EQ(Contains(Boxes(), c.text), c.box);
    EXPECT_EQ(engine().scanners[0].firmwareStatus, c.firmwareStatus);
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W85") > 0, c.reboots > 0) << "transferred only in download mode";
    EXPECT_EQ(CountOf(steps, "W83"), c.reboots) << "no reboot after a failure";
  }
}

}  // namespace
}  // namespace pellamar
