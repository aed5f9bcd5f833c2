// The download thread's own commands refused by the scanner: "FW Error (%04X)!" with the last
// sense code, in four upper-case hexadecimal digits.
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

enum class Job { Package, Parts, Erase };

// A refused command of a job's steps ends through the error exit (the error box, no reboot); a
// refused reboot command of the end phase only leaves its text as the last message.
TEST_F(DownloadJobTest, RefusedCommandShowsFwErrorWithTheSenseCode) {
  struct Case {
    const char* name;
    Job job;
    int buffer;
    int asc;
    const char* text;
    bool errorExit;
    WParam searchAgain;
    int restarts;
  };
  const Case cases[] = {
      {"session", Job::Package, 0x80, 0x2C00, "FW Error (2C00)!", true, 0, 0},
      {"package mode", Job::Package, 0x81, 0x1A2F, "FW Error (1A2F)!", true, 0, 0},
      {"parts mode", Job::Parts, 0x86, 0x00FE, "FW Error (00FE)!", true, 0, 0},
      {"reboot after installation", Job::Package, 0x83, 0xABCD, "FW Error (ABCD)!", true, 1, 1},
      {"end phase reboot", Job::Erase, 0x83, 0x0B0C, "FW Error (0B0C)!", false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json fault = {
        {"op", "scanWriteBuffer"}, {"buffer", c.buffer}, {"call", 1}, {"asc", c.asc}};
    Search(SimFixture::Config({SimFixture::Scanner("scanner-1", {{"faults", {fault}}})}));
    switch (c.job) {
      case Job::Package:
        ChoosePackage();
        prompts.QueueAnswer(PromptAnswer::Yes);
        break;
      case Job::Parts: {
        const std::string folder = sim->WritePackage();
        ChooseParts({folder + "main.qel"});
        break;
      }
      case Job::Erase:
        engine().job = JobKind::kEraseParameterBlocks;
        prompts.QueueAnswer(PromptAnswer::Yes);
        break;
    }

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, c.searchAgain);
    // A refused command fails the job; so does a refused restart after the erase.
    EXPECT_EQ(Outcome().ending, JobEnding::kFailed);
    EXPECT_EQ(window.Texts().back(), c.text);
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(!boxes.empty() && boxes.back() == c.text, c.errorExit);
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "W83"), c.buffer == 0x83 ? 1u : 0u)
        << "a refused command is not retried";
    EXPECT_EQ(Info()["restarts"], c.restarts);
    EXPECT_EQ(Info()["open"], 0);
  }
}

}  // namespace
}  // namespace pellamar
