// What every job writes into the update history: a start before it touches the scanner, an end
// with its result, final text and the build it left, joined by one id.
#include "download/download_thread.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/update_records.h"
#include "engine/messages.h"
#include "platform/update_history.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

class JobHistoryTest : public DownloadJobTest {
 protected:
  JobHistoryTest() { history = &memory; }

  // The history's lines since the last call, as JSON.
  std::vector<json> NewLines() {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(memory.ReadLines(&lines, &error)) << error;
    std::vector<json> fresh;
    for (size_t i = seen_; i < lines.size(); ++i) fresh.push_back(json::parse(lines[i]));
    seen_ = lines.size();
    return fresh;
  }

  MemoryUpdateHistory memory;

 private:
  size_t seen_ = 0;
};

// Each kind of job records its kind, what it sent, how it ended, whether it changed the scanner,
// and the build it left behind. A job that wrote nothing is never recorded as a completed one.
TEST_F(JobHistoryTest, EveryJobRecordsItsStartAndItsEnd) {
  enum class Kind { kPackage, kUpdateDeclined, kParts, kFlashImage, kErase, kEraseDeclined };
  struct Case {
    const char* name;
    Kind kind;
    const char* job;
    const char* result;
    bool changed;
    const char* text;
    json buildAfter;
    const char* step;  // where it stopped; empty: none recorded
  };
  const Case cases[] = {
      {"package", Kind::kPackage, "package", "completed", true,
       "Download completed successfully.", "12500", ""},
      {"update declined", Kind::kUpdateDeclined, "package", "declined", false, "", "12000",
       "version check"},
      {"part files", Kind::kParts, "part files", "completed", true,
       "Download completed successfully.", "12000", ""},
      // The identity restore restarts the scanner once more; the record ends with the job's
      // result, not with the restart's progress text.
      {"flash image", Kind::kFlashImage, "flash image", "completed", true,
       "Download completed successfully.", "12500", ""},
      {"erase parameter blocks", Kind::kErase, "erase parameter blocks", "completed", true,
       "Parameter blocks and profiles have been erased. Scanner must reboot.", "12000", ""},
      {"erase declined", Kind::kEraseDeclined, "erase parameter blocks", "declined", false, "",
       "12000", "service job"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search(SimFixture::Config({SimFixture::Scanner("scanner-1", {{"productId", "00-SUD-A05"}})}));
    NewLines();
    const std::string folder = sim->WritePackage();
    switch (c.kind) {
      case Kind::kPackage:
        ChoosePackage();
        prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
        break;
      case Kind::kUpdateDeclined: ChoosePackage(); break;  // No to the question
      case Kind::kParts: ChooseParts({folder + "main.qel"}); break;
      case Kind::kFlashImage:
        ChooseFlashImage({folder + "flash-012500.qel"});
        prompts.QueueAnswer(PromptAnswer::Yes);  // the restore question
        break;
      case Kind::kErase: prompts.QueueAnswer(PromptAnswer::Yes); [[fallthrough]];
      case Kind::kEraseDeclined: engine().job = JobKind::kEraseParameterBlocks; break;
    }
    RunJob();
    const std::vector<json> lines = NewLines();
    ASSERT_EQ(lines.size(), 2u);
    const json& start = lines[0];
    const json& end = lines[1];
    EXPECT_EQ(start["event"], "start");
    EXPECT_EQ(end["event"], "end");
    EXPECT_EQ(start["id"], end["id"]);
    EXPECT_EQ(start["job"], c.job);
    EXPECT_EQ(start["buildBefore"], "12000");
    EXPECT_EQ(start["scanner"]["name"], "QS-4100");
    if (c.kind == Kind::kPackage) {
      EXPECT_EQ(start["package"].get<std::string>() + "/", folder);
    }
    if (c.kind == Kind::kParts) {
      EXPECT_EQ(start["files"], json::array({folder + "main.qel"}));
    }
    EXPECT_EQ(start["scanner"]["serialNumber"], Info()["serialNumber"]);
    EXPECT_EQ(end["result"], c.result);
    EXPECT_EQ(end["changed"], c.changed);
    EXPECT_EQ(end["text"], c.text);
    EXPECT_EQ(end["buildAfter"], c.buildAfter);
    EXPECT_EQ(end.value("step", ""), c.step);
  }
}

// A failure names its step and leaves the build unknown after download mode; a cancel before
// any change is told from a failure and from a cancel once the firmware was installed, whose
// restart the job no longer awaited.
TEST_F(JobHistoryTest, FailuresAndCancelsAreRecordedAsSuch) {
  Search(SimFixture::Config({SimFixture::Scanner(
      "scanner-1", {{"faults", {{{"op", "scanWriteBuffer"}, {"buffer", 133}, {"call", 2},
                                 {"deviceError", 7}}}}})}));
  ChoosePackage();
  prompts.QueueAnswer(PromptAnswer::Yes);
  RunJob();
  std::vector<json> lines = NewLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["result"], "failed");
  EXPECT_EQ(lines[1]["step"], "transfer");
  EXPECT_EQ(lines[1]["changed"], false);
  EXPECT_EQ(lines[1]["text"], engine().messageText);
  EXPECT_NE(lines[1]["text"], "Download completed successfully.");
  EXPECT_TRUE(lines[1]["buildAfter"].is_null()) << "the scanner was left in download mode";

  // The download's model dialog cancelled: nothing was sent.
  Search(SimFixture::Config({SimFixture::Scanner("scanner-1", {{"productId", "00"}})}));
  NewLines();
  ChoosePackage();
  RunJob();
  lines = NewLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["result"], "cancelled");
  EXPECT_EQ(lines[1]["step"], "model settings");
  EXPECT_EQ(lines[1]["changed"], false);
  EXPECT_EQ(lines[1]["text"], "Download cancelled!");

  // Cancelled during the transfer, and during the restart after the installation.
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "restart" : "transfer");
    Search();
    NewLines();
    ChoosePackage();
    prompts.QueueAnswer(PromptAnswer::Yes);
    DownloadEngine& e = engine();
    window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage& m) {
      if (m.text.rfind(installed ? "Rebooting..." : "Downloading file: ", 0) == 0) {
        e.cancelEvent.Set();
      }
      return intptr_t{0};
    });
    RunJob();
    window.On(UM_SHOW_MESSAGE, nullptr);
    lines = NewLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["result"], installed ? "cancelled after change" : "cancelled");
    EXPECT_EQ(lines[1]["changed"], installed);
    EXPECT_EQ(lines[1]["text"], installed ? "Reboot cancelled (scanner will still reboot)."
                                          : "Download cancelled!");
    EXPECT_EQ(Info()["build"], installed ? 12500 : 12000);
  }
}

// A history that cannot be written is said, and the update goes on as without one.
TEST_F(JobHistoryTest, AnUnwritableHistoryDoesNotStopTheUpdate) {
  Search();
  ChoosePackage();
  prompts.QueueAnswer(PromptAnswer::Yes);
  memory.FailAppends(true);
  RunJob();
  EXPECT_EQ(Outcome().ending, JobEnding::kCompleted);
  EXPECT_EQ(Info()["build"], 12500);
  const std::vector<std::string> texts = window.Texts();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) {
                            return t.rfind("The update history cannot be written: ", 0) == 0;
                          }),
            2);
}

// Read back, the records pair up and the newest comes first.
TEST_F(JobHistoryTest, RecordsReadBackAsTheJobsRan) {
  Search();
  ChoosePackage();
  prompts.QueueAnswer(PromptAnswer::Yes);
  RunJob();
  Search();
  engine().job = JobKind::kEraseParameterBlocks;
  prompts.QueueAnswer(PromptAnswer::Yes);
  RunJob();
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(memory.ReadLines(&lines, &error));
  const std::vector<UpdateRecord> records = ReadUpdateRecords(lines);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].job, "erase parameter blocks");
  EXPECT_EQ(records[1].job, "package");
  EXPECT_EQ(records[1].buildBefore, "12000");
  EXPECT_EQ(records[1].buildAfter, "12500");
  EXPECT_EQ(records[1].result, "completed");
  EXPECT_EQ(records[1].changed, true);
  EXPECT_FALSE(InterruptedUpdateOf(records, engine().SelectedEntry()));
}

}  // namespace
}  // namespace pellamar
