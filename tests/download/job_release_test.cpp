// How a job gives back what it holds when its scanner never comes back from a reboot, and on an
// unusual way out: the last text, nothing sent to or closed on a scanner the job no longer has,
// and the library lock released last.
#include "download/download_job.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/download_thread.h"
#include "engine/messages.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// The steps after the last reboot command (all of them when there is none).
std::vector<std::string> AfterLastReboot(const std::vector<std::string>& steps) {
  const auto last = std::find(steps.rbegin(), steps.rend(), "W83");
  return {last.base(), steps.end()};
}

// A scanner that never comes back from a restart, with a kept connection so that the switch to
// download mode is no restart: every wait for it is a reboot wait inside the job.
//  - after the installation: the job's own wait times out and ends through the error exit;
//  - a transfer cancelled: the end phase reboots the scanner and waits; that wait is cancelled, or
//    times out.
// A wait that failed leaves the scanner closed: no session command 0x80 and no second close
// follow it, and the library lock is the last thing given back.
TEST_F(DownloadJobTest, RebootWaitsThatFailInsideAJob) {
  struct Case {
    const char* name;
    bool cancelTransfer;
    bool cancelWait;
    WParam searchAgain;  // set once the scanner went into download mode; a cancel clears it
    JobEnding ending;
    const char* lastText;
  };
  const Case cases[] = {
      {"time-out after the installation", false, false, 1, JobEnding::kFailed, "Reboot time-out!"},
      {"cancel during the end phase's wait", true, true, 0, JobEnding::kCancelled,
       "Reboot cancelled (scanner will still reboot)."},
      {"time-out in the end phase's wait", true, false, 0, JobEnding::kCancelled,
       "Reboot time-out!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search(SimFixture::Config({SimFixture::Scanner(
        "scanner-1", {{"neverReturns", true}, {"reinitialises", false}})}));
    ChoosePackage();
    prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
    DownloadEngine& e = engine();
    window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage& m) {
      if ((c.cancelTransfer && m.text.rfind("Downloading file: ", 0) == 0) ||
          (c.cancelWait && m.text == "Rebooting ...")) {
        e.cancelEvent.Set();
      }
      return intptr_t{0};
    });

    const RecordedMessage end = RunJob();
    window.On(UM_SHOW_MESSAGE, nullptr);
    EXPECT_EQ(Outcome().ending, c.ending);
    EXPECT_EQ(end.wparam, c.searchAgain);
    const std::vector<std::string> texts = window.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.lastText);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Download completed successfully."), 0);
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W83"), 1u);
    EXPECT_EQ(CountOf(steps, "W82"), c.cancelTransfer ? 0u : 1u);
    const std::vector<std::string> after = AfterLastReboot(steps);
    EXPECT_EQ(CountOf(after, "W80"), 0u);
    EXPECT_EQ(CountOf(after, "scanCloseScanner"), 1u) << "the wait's own close only";
    EXPECT_EQ(CountOf(after, "scanReleaseUnit"), 0u);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "scanReleaseLib");
    EXPECT_EQ(CountOf(steps, "scanReleaseLib"), 1u);
    EXPECT_EQ(e.scannerOpen, 0);
  }
}

// A job left by an exception (here out of the model dialog) still gives back what it holds, in
// the end phase's order: the unit, then the scanner, then the library lock.
TEST_F(DownloadJobTest, UnusualExitReleasesUnitThenScannerThenLock) {
  Search();
  DownloadEngine& e = engine();
  e.job = JobKind::kModelSettings;
  e.selectedScanner = 0;
  prompts.OnModelSettings([](ModelSettingsForm&) -> bool {
    throw std::runtime_error("the dialog could not be shown");
  });
  {
    DownloadJob job(e);
    EXPECT_THROW(job.Run(), std::runtime_error);
  }
  prompts.OnModelSettings(nullptr);
  const std::vector<std::string> steps = Steps();
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()),
            (std::vector<std::string>{"scanReleaseUnit", "scanCloseScanner", "scanReleaseLib"}));
  EXPECT_EQ(CountOf(steps, "scanReleaseUnit"), 1u);
  EXPECT_EQ(CountOf(steps, "scanCloseScanner"), 1u);
  EXPECT_EQ(CountOf(steps, "scanReleaseLib"), 1u);
  EXPECT_EQ(e.scannerOpen, 0);
  EXPECT_EQ(Info()["open"], 0);
}

}  // namespace
}  // namespace pellamar
