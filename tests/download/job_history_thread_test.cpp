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

// Each kind of job records its kind, what it sent, how it ended and the build it left behind.
TEST_F(JobHistoryTest, EveryJobRecordsItsStartAndItsEnd) {
  enum class Kind { kPackage, kParts, kErase, kEraseDeclined };
  struct Case {
    const char* name;
    Kind kind;
    const char* job;
    const char* result;
    const char* text;  // empty: the last text shown
    json buildAfter;
  };
  const Case cases[] = {
      {"package", Kind::kPackage, "package", "done", "Download completed successfully.", "12500"},
      {"part files", Kind::kParts, "part files", "done", "Download completed successfully.",
       "12000"},
      {"erase parameter blocks", Kind::kErase, "erase parameter blocks", "done",
       "Reboot completed successfully.", "12000"},
      {"erase declined", Kind::kEraseDeclined, "erase parameter blocks", "done", "", "12000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search();
    NewLines();
    const std::string folder = sim->WritePackage();
    switch (c.kind) {
      case Kind::kPackage:
        ChoosePackage();
        prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
        break;
      case Kind::kParts: ChooseParts({folder + "main.qel"}); break;
      case Kind::kErase: prompts.QueueAnswer(PromptAnswer::Yes); [[fallthrough]];
      case Kind::kEraseDeclined: engine().maintenanceJob = 3; break;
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
    EXPECT_EQ(start["buildBefore"], engine().SelectedEntry().build);
    EXPECT_EQ(start["scanner"]["name"], "QS-4100");
    if (c.kind == Kind::kPackage) {
      EXPECT_EQ(start["package"].get<std::string>() + "/", folder);
    }
    if (c.kind == Kind::kParts) {
      EXPECT_EQ(start["files"], json::array({folder + "main.qel"}));
    }
    EXPECT_EQ(start["scanner"]["serialNumber"], Info()["serialNumber"]);
    EXPECT_EQ(end["result"], c.result);
    if (std::string(c.text).empty()) {
      EXPECT_EQ(end["text"], engine().messageText);
    } else {
      EXPECT_EQ(end["text"], c.text);
    }
    EXPECT_EQ(end["buildAfter"], c.buildAfter);
  }
}

// A failure after download mode leaves the build unknown; a cancel is told from a failure.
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
  EXPECT_EQ(lines[1]["text"], "Download cancelled!");
}

// A history that cannot be written is said, and the update goes on as without one.
TEST_F(JobHistoryTest, AnUnwritableHistoryDoesNotStopTheUpdate) {
  Search();
  ChoosePackage();
  prompts.QueueAnswer(PromptAnswer::Yes);
  memory.FailAppends(true);
  const RecordedMessage end = RunJob();
  EXPECT_EQ(end.lparam, kJobDone);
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
  engine().maintenanceJob = 3;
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
  EXPECT_EQ(records[1].result, "done");
  EXPECT_FALSE(InterruptedUpdateOf(records, engine().SelectedEntry()));
}

}  // namespace
}  // namespace pellamar
