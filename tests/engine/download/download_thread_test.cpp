/*
 * Takes one package update through the whole download job: search, choice of package, consent, end
 * message, and then the state the scanner itself reports.
 */
#include "engine/download/download_thread.h"

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

TEST_F(DownloadJobTest, PackageUpdateRunsFromOpeningToReboot) {
  Search();
  ASSERT_EQ(engine().scannerCount, 1);
  ChoosePackage();
  // Queued before RunJob, since the question comes up during the job.
  prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
  const RecordedMessage end = RunJob();
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, kJobDone);
  EXPECT_EQ(Info()["build"], 12500);
  EXPECT_EQ(Info()["downloadState"], 0);  // normal operation
  EXPECT_EQ(window.Texts().back(), "Download completed successfully.");
}

}  // namespace
}  // namespace pellamar
