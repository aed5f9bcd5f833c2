// The download thread's file jobs: firmware part files, flash image parts with the restore of the
// scanner's identity, and data files.
#include "download/download_thread.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

constexpr const char* kRestoreQuestion =
    "Do you want to restore the scanners MAC address and serialnumber ?";
constexpr const char* kRestoredBox = "Scanner MAC address and serial number successfully restored.";

// Part files go in through 0x86 (never the package's 0x81) and are installed; the final text is
// also boxed for parts named on the command line in the main dialog; automatic mode asks for no
// new search and shows the window when told to.
TEST_F(DownloadJobTest, PartFilesAreInstalledAndReported) {
  struct Case {
    const char* name;
    bool commandLine;
    bool automatic;
    WParam searchAgain;
    bool box;
  };
  const Case cases[] = {
      {"service menu", false, false, 1, false},
      {"command line", true, false, 1, true},
      {"automatic", true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search();
    const std::string folder = sim->WritePackage();
    ChooseParts({folder + "main.qel", folder + "scan.qel"});
    engine().commandLineParts = c.commandLine ? 1 : 0;
    engine().automaticMode = c.automatic ? 1 : 0;
    engine().showWhileDownloading = c.automatic ? 1 : 0;

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, c.searchAgain);
    EXPECT_EQ(Outcome().ending, JobEnding::kCompleted);
    EXPECT_EQ(window.Texts().back(), "Download completed successfully.");
    EXPECT_EQ(Boxes(), c.box ? std::vector<std::string>{"Download completed successfully."}
                             : std::vector<std::string>{});
    EXPECT_EQ(window.Count(UM_SHOW_WINDOW), c.automatic ? 1u : 0u);
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W81"), 0u);
    EXPECT_EQ(CountOf(steps, "W86"), 1u);
    EXPECT_EQ(CountOf(steps, "W82"), 1u);
    EXPECT_EQ(CountOf(steps, "W83"), 1u);
    const json parts = Info()["parts"];
    ASSERT_EQ(parts.size(), 2u);
    for (const json& part : parts) EXPECT_EQ(part["build"], 12500) << part["name"];
  }
}

// A flash image resets the scanner's MAC address and serial number. In the main dialog the job
// asks, writes both back and reboots once more; automatic mode skips the restore; an image for
// other hardware that the user declines ends through the cancel exit before download mode.
TEST_F(DownloadJobTest, FlashImageRestoresTheIdentityUnlessAutomatic) {
  struct Case {
    const char* name;
    const char* productId;
    bool automatic;
    WParam searchAgain;
    JobEnding ending;
    std::vector<std::string> boxesAfterFirst;  // the boxes after the first one
    bool flashed;
    bool restored;
    size_t reboots;
  };
  const Case cases[] = {
      {"main dialog", "00-SUD-A05", false, 1, JobEnding::kCompleted, {kRestoredBox}, true, true, 2},
      {"automatic", "00-SUD-A05", true, 0, JobEnding::kCompleted, {}, true, false, 1},
      {"other hardware declined", "00-SUF-A05", false, 0, JobEnding::kDeclined, {}, false, false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search(SimFixture::Config({SimFixture::Scanner("scanner-1", {{"productId", c.productId}})}));
    const std::string folder = sim->WritePackage();
    ChooseFlashImage({folder + "flash-012500.qel"});
    engine().automaticMode = c.automatic ? 1 : 0;
    // The restore question, or the hardware question.
    if (!c.automatic) prompts.QueueAnswer(c.flashed ? PromptAnswer::Yes : PromptAnswer::No);
    const json before = Info();

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, c.searchAgain);
    EXPECT_EQ(Outcome().ending, c.ending);
    EXPECT_EQ(Outcome().macAddressRestored, c.restored);
    EXPECT_EQ(Outcome().serialNumberRestored, c.restored);
    const std::vector<std::string> boxes = Boxes();
    if (!c.automatic) {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.front() == kRestoreQuestion, c.flashed);
      EXPECT_EQ(std::vector<std::string>(boxes.begin() + 1, boxes.end()), c.boxesAfterFirst);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W86"), c.flashed ? 1u : 0u);
    EXPECT_EQ(CountOf(steps, "W82"), c.flashed ? 1u : 0u) << "one installation per image";
    EXPECT_EQ(CountOf(steps, "W83"), c.reboots);
    EXPECT_EQ(CountOf(steps, "WF4"), c.restored ? 1u : 0u);
    const json after = Info();
    EXPECT_EQ(after["build"], c.flashed ? 12500 : 12000);
    EXPECT_EQ(after["mac"] == before["mac"], !c.flashed || c.restored);
    EXPECT_EQ(after["serialNumber"] == before["serialNumber"], !c.flashed || c.restored);
    if (!c.flashed) {
      EXPECT_EQ(window.Texts().back(), "Download cancelled!");
    }
  }
}

// The flash image steps belong to a parts job whose files are a flash image. The flag left set
// by an earlier flash image job changes no other job: a package is checked by its version only,
// installed (0x82) and rebooted without the restore question, and data files go without the
// image's hardware question (the image left in the part list is for other hardware).
TEST_F(DownloadJobTest, FlashStepsBelongToFlashImagePartsJobsOnly) {
  struct Case {
    const char* name;
    bool dataFiles;
    size_t boxes;  // the package's update question and its warning before the transfer
    const char* lastText;
  };
  const Case cases[] = {
      {"package", false, 2, "Download completed successfully."},
      {"data file", true, 0, "File download completed successfully."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search(SimFixture::Config({SimFixture::Scanner("scanner-1", {{"productId", "00-SUF-A05"}})}));
    DownloadEngine& e = engine();
    ChooseFlashImage({sim->WritePackage("parts") + "flash-012500.qel"});
    e.job = JobKind::kPackage;  // the earlier job has ended; the flag and its files stay
    if (c.dataFiles) {
      const std::string file = sim->folder() + "/settings.dat";
      std::ofstream(file, std::ios::binary) << std::string(100, 'd');
      e.job = JobKind::kDataFiles;
      e.dataFiles[0] = file;
      e.dataFileCount = 1;
    } else {
      ChoosePackage();
      prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
    }

    RunJob();
    EXPECT_EQ(Outcome().ending, JobEnding::kCompleted);
    EXPECT_EQ(window.Texts().back(), c.lastText);
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(boxes.size(), c.boxes) << (boxes.empty() ? "" : boxes.back());
    for (const std::string& box : boxes) EXPECT_NE(box, kRestoreQuestion);
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W82"), c.dataFiles ? 0u : 1u) << "the package is installed";
    EXPECT_EQ(CountOf(steps, "WF4"), 0u) << "no identity restored";
    const json scanner = Info();
    EXPECT_EQ(scanner["build"], c.dataFiles ? 12000 : 12500);
    EXPECT_EQ(scanner["dataFiles"].size(), c.dataFiles ? 1u : 0u);
  }
}

// Data files go to the scanner after the session command only: never download mode or a reboot,
// and cancelling is never offered, also when a cancel request ends the job.
TEST_F(DownloadJobTest, DataFilesNeverSwitchModeRebootOrOfferCancel) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "sent");
    Search();
    const std::string first = sim->folder() + "/first.dat";
    const std::string second = sim->folder() + "/second.dat";
    std::ofstream(first, std::ios::binary) << std::string(70000, 'a');
    std::ofstream(second, std::ios::binary) << std::string(100, 'b');
    DownloadEngine& e = engine();
    e.job = JobKind::kDataFiles;
    e.dataFiles[0] = first;
    e.dataFiles[1] = second;
    e.dataFileCount = 2;
    window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage& m) {
      if (cancel && m.text == "Downloading file: " + second) e.cancelEvent.Set();
      return intptr_t{0};
    });

    const RecordedMessage end = RunJob();
    window.On(UM_SHOW_MESSAGE, nullptr);
    EXPECT_EQ(end.wparam, 0u);
    // The first file is in when the second is cancelled.
    EXPECT_EQ(Outcome().ending, cancel ? JobEnding::kCancelledAfterChange : JobEnding::kCompleted);
    EXPECT_TRUE(Outcome().changes.dataFiles);
    EXPECT_EQ(window.Texts().back(),
              cancel ? "Download cancelled!" : "File download completed successfully.");
    EXPECT_EQ(window.Values(UM_ENABLE_CANCEL), std::vector<WParam>{0});
    const std::vector<std::string> steps = Steps();
    for (const char* never : {"W81", "W86", "W83"}) EXPECT_EQ(CountOf(steps, never), 0u) << never;
    EXPECT_EQ(CountOf(steps, "W80"), 2u) << "the session command and the end phase's";
    EXPECT_EQ(Info()["restarts"], 0);
    std::vector<int> sizes;
    const json files = Info()["dataFiles"];
    for (const json& file : files) sizes.push_back(file["size"]);
    EXPECT_EQ(sizes, (std::vector<int>{70000, cancel ? 0 : 100})) << "no content after the cancel";
  }
}

}  // namespace
}  // namespace pellamar
