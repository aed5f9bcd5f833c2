// The download thread's service jobs: model settings, product identity
// and erasing parameter blocks, with their boxes and the end phase's reboot.
#include "download/download_thread.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

constexpr const char* kEraseQuestion = "Do you want to erase the parameter blocks and profiles ?";
constexpr const char* kChangedBox = "Product settings have been changed. Scanner must reboot.";
constexpr const char* kErasedBox =
    "Parameter blocks and profiles have been erased. Scanner must reboot.";

// A service job that wrote its settings says so in a box and the end phase reboots the scanner;
// the session command 0x80 belongs to downloads only.
TEST_F(DownloadJobTest, ServiceJobThatWroteRebootsTheScanner) {
  struct Case {
    const char* name;
    JobKind job;
    std::vector<std::string> boxes;
    std::function<void(const json&)> check;  // the scanner afterwards
  };
  const Case cases[] = {
      {"model settings", JobKind::kModelSettings, {kChangedBox},
       [](const json& s) { EXPECT_EQ(s["productId"], "00-SUD-A06"); }},
      {"product identity", JobKind::kProductIdentity, {kChangedBox},
       [](const json& s) {
         EXPECT_EQ(s["vendor"], "OEM NORTH");
         EXPECT_EQ(s["serialNumber"], "ZQ1234567890");
       }},
      {"erase", JobKind::kEraseParameterBlocks, {kEraseQuestion, kErasedBox},
       [](const json& s) {
         EXPECT_EQ(s["parameterBlocksErased"], true);
         EXPECT_EQ(s["profilesErased"], true);
       }},
  };
  prompts.OnModelSettings([](ModelSettingsForm& form) {
    form.revision = "6 (06H)";
    return true;
  });
  prompts.OnProductSettings([](ProductSettingsForm& form) {
    form.vendorText = "OEM NORTH";
    form.serialNumber = "ZQ1234567890";
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search();
    engine().job = c.job;
    if (c.job == JobKind::kEraseParameterBlocks) prompts.QueueAnswer(PromptAnswer::Yes);

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, 1u);
    EXPECT_EQ(Outcome().ending, JobEnding::kCompleted);
    EXPECT_TRUE(Outcome().changed());
    EXPECT_EQ(Outcome().text, c.boxes.back());
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(window.Texts().back(), "Reboot completed successfully.");
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W83"), 1u);
    EXPECT_EQ(CountOf(steps, "W80"), 0u);
    EXPECT_EQ(steps.back(), "scanReleaseLib");
    const json scanner = Info();
    EXPECT_EQ(scanner["restarts"], 1);
    EXPECT_EQ(scanner["open"], 0);
    c.check(scanner);
  }
}

// A service job that wrote nothing (given up, declined, or the model record unreadable) ends
// quietly: no text after the opening, no reboot, (0, 0).
TEST_F(DownloadJobTest, ServiceJobThatWroteNothingEndsQuietly) {
  struct Case {
    const char* name;
    JobKind job;
    bool modelUnreadable;
    std::vector<std::string> boxes;
    JobEnding ending;
  };
  const Case cases[] = {
      {"model dialog cancelled", JobKind::kModelSettings, false, {}, JobEnding::kDeclined},
      {"model record unreadable", JobKind::kModelSettings, true, {}, JobEnding::kNothingToDo},
      {"identity dialog cancelled", JobKind::kProductIdentity, false, {}, JobEnding::kDeclined},
      {"erase declined", JobKind::kEraseParameterBlocks, false, {kEraseQuestion},
       JobEnding::kDeclined},
  };
  Faulty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search();
    engine().job = c.job;
    if (c.modelUnreadable) {
      Faulty().Fail("scanReadBuffer", -1, 1, 0, 0x90);
      prompts.OnModelSettings([](ModelSettingsForm&) { return true; });  // would write
    }

    const RecordedMessage end = RunJob();
    prompts.OnModelSettings(nullptr);
    EXPECT_EQ(end.wparam, 0u);
    EXPECT_EQ(Outcome().ending, c.ending);
    EXPECT_FALSE(Outcome().changed());
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(window.Texts(), std::vector<std::string>{"Open device ..."});
    const std::vector<std::string> steps = Steps();
    for (const char* never : {"W83", "W80", "W90"}) EXPECT_EQ(CountOf(steps, never), 0u) << never;
    EXPECT_EQ(CountOf(steps, "scanCloseScanner"), 1u);
    EXPECT_EQ(Info()["restarts"], 0);
  }
}

// A service job whose write the scanner refuses ends through the error exit with the job's text,
// without a reboot.
TEST_F(DownloadJobTest, ServiceJobRefusedEndsThroughTheErrorExit) {
  struct Case {
    const char* name;
    JobKind job;
    json fault;
    const char* text;
  };
  const Case cases[] = {
      {"model record refused",
       JobKind::kModelSettings,
       {{"op", "scanWriteBuffer"}, {"buffer", 0x90}, {"call", 1}, {"asc", 0x2600}},
       "Write Product ID Error (2600)!"},
      {"erase refused",
       JobKind::kEraseParameterBlocks,
       {{"op", "scanWriteBuffer"}, {"buffer", 0x3F}, {"call", 1}},
       "Unable to erase parameter blocks!"},
  };
  prompts.OnModelSettings([](ModelSettingsForm& form) {
    form.revision = "6 (06H)";
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search(SimFixture::Config({SimFixture::Scanner("scanner-1", {{"faults", {c.fault}}})}));
    engine().job = c.job;
    if (c.job == JobKind::kEraseParameterBlocks) prompts.QueueAnswer(PromptAnswer::Yes);

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, 0u);
    EXPECT_EQ(Outcome().ending, JobEnding::kFailed);
    EXPECT_EQ(Outcome().step, JobStep::kServiceJob);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), c.text);
    EXPECT_EQ(window.Texts().back(), c.text);
    EXPECT_EQ(CountOf(Steps(), "W83"), 0u);
    EXPECT_EQ(Info()["restarts"], 0);
    EXPECT_EQ(Info()["open"], 0);
  }
}

// A scanner without the network page is found again after its model has been written, whether
// the MAC address was kept or changed, and so is an unset model during a download: the search
// entered it with the MAC text "00-00-00-00-00-00", which the recognition still reads. A scanner
// with the page is found again by the MAC address written to it, or by the one it showed when
// none could be written.
TEST_F(DownloadJobTest, ScannerIsFoundAgainAfterItsModelWasWritten) {
  struct Case {
    const char* name;
    bool networkPage;
    JobKind job;
    const char* typedMac;  // null: as the dialog shows it
    const char* lastText;
    const char* entryMac;  // afterwards; null: the scanner's own
  };
  const Case cases[] = {
      {"no network page, MAC kept", false, JobKind::kModelSettings, nullptr,
       "Reboot completed successfully.",
       "00-00-00-00-00-00"},
      {"no network page, MAC changed", false, JobKind::kModelSettings, "00-1B-2C-00-00-77",
       "Reboot completed successfully.", "00-00-00-00-00-00"},
      {"no network page, unset model during a download", false, JobKind::kPackage, nullptr,
       "Download completed successfully.", "00-00-00-00-00-00"},
      {"network page, MAC changed", true, JobKind::kModelSettings, "00-1B-2C-00-00-77",
       "Reboot completed successfully.", "00-1B-2C-00-00-77"},
      // The model record shows "- none -" for the address; the network page shows the address.
      {"network page, MAC not writable", true, JobKind::kModelSettings, nullptr,
       "Reboot completed successfully.",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json scanner = SimFixture::Scanner("scanner-1");
    if (!c.networkPage) scanner["network"] = nullptr;
    if (c.networkPage && c.typedMac == nullptr) scanner["macWritable"] = false;
    if (c.job == JobKind::kPackage) scanner["productId"] = "00";
    Search(SimFixture::Config({scanner}));
    const std::string ownMac = engine().scanners[0].macAddressText;
    engine().job = c.job;
    prompts.OnModelSettings([&c](ModelSettingsForm& form) {
      form.variant = "A";
      form.revision = "6 (06H)";
      if (c.typedMac != nullptr) form.macAddress = c.typedMac;
      return true;
    });
    if (c.job == JobKind::kPackage) {
      ChoosePackage();
      prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
    }

    const RecordedMessage end = RunJob();
    prompts.OnModelSettings(nullptr);
    EXPECT_EQ(Outcome().ending, JobEnding::kCompleted);
    EXPECT_TRUE(Outcome().changes.settings);
    EXPECT_EQ(window.Texts().back(), c.lastText);
    EXPECT_EQ(engine().scanners[0].macAddressText, c.entryMac != nullptr ? c.entryMac : ownMac);
    const json after = Info();
    EXPECT_EQ(after["productId"], "00-SUD-A06");
    if (c.typedMac != nullptr) {
      EXPECT_EQ(after["mac"], c.typedMac);
    }
    EXPECT_EQ(after["open"], 0);
  }
}

}  // namespace
}  // namespace pellamar
