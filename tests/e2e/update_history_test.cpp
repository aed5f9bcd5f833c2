// The update history kept by the built program: what an automatic run records, --history as a
// table and as JSON, and the word about a scanner whose last update never ended.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/program_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// A call of an automatic package update on one scanner that lies within the transfer of its
// first part.
constexpr int kKillAtCall = 30;

// Drives the program through whole runs. Each run is a separate process, so what one run reports
// about an earlier one can only come from files on disk.
class UpdateHistoryTest : public ProgramFixture {
 protected:
  // The interrupted-update test writes this file itself before the program first runs, so the path
  // has to be the one the program uses.
  std::string HistoryPath() const { return folder() + "/state/pellamar/history.jsonl"; }

  // Waits for a run to end and hands it back for its exit code and output. A time-out is only
  // noted with EXPECT, because ASSERT cannot be used in a function that returns a value; the
  // caller then goes on with an unfinished process.
  std::unique_ptr<ChildProcess> Finished(const std::vector<std::string>& arguments,
                                         const std::string& where) {
    auto run = Start(arguments, where);
    EXPECT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << "time-out\n" << Describe(*run);
    return run;
  }
};

TEST_F(UpdateHistoryTest, AnAutomaticRunIsListedAsTableAndAsJson) {
  WriteFleet({Scanner("front-desk")});
  const std::string package = WritePackage("pkg");
  auto empty = Finished({"--history"}, folder());
  EXPECT_EQ(empty->exitCode(), 0) << Describe(*empty);
  EXPECT_EQ(empty->out(), "No updates recorded.\n");

  auto update = Finished({"-a"}, package);
  ASSERT_EQ(update->exitCode(), 0) << Describe(*update);
  EXPECT_EQ(update->err().find("interrupted"), std::string::npos) << Describe(*update);
  // Compares all nine permission bits at once, so a file that the group or others could read fails
  // too.
  EXPECT_EQ(std::filesystem::status(HistoryPath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  auto table = Finished({"--history"}, folder());
  EXPECT_EQ(table->exitCode(), 0) << Describe(*table);
  EXPECT_EQ(table->out().rfind("Started (UTC)", 0), 0u) << table->out();
  EXPECT_NE(table->out().find("ZQ4100000017"), std::string::npos) << table->out();
  EXPECT_NE(table->out().find("Download completed successfully."), std::string::npos)
      << table->out();

  // The key has colons and small letters while the scanner's address is 00-1B-2C-00-00-11, so the
  // filter must ignore both differences.
  auto document = Finished({"--history", "--json", "--scanner", "00:1b:2c:00:00:11"}, folder());
  EXPECT_EQ(document->exitCode(), 0) << Describe(*document);
  const json parsed = json::parse(document->out(), nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << document->out();
  // The start and the end of one update make a single entry, not two.
  ASSERT_EQ(parsed["history"].size(), 1u) << document->out();
  const json& job = parsed["history"][0];
  EXPECT_EQ(job["job"], "package");
  EXPECT_EQ(job["package"], std::filesystem::canonical(package).string());
  EXPECT_EQ(job["result"], "completed");
  EXPECT_EQ(job["changed"], true);
  EXPECT_EQ(job["buildBefore"], "12000");
  EXPECT_EQ(job["buildAfter"], "12500");
  EXPECT_EQ(job["scanner"]["serialNumber"], "ZQ4100000017");

  // One update is on record by now; a key that matches none of it gives the same text as an empty
  // history.
  auto other = Finished({"--history", "--scanner", "ZQ0000000000"}, folder());
  EXPECT_EQ(other->out(), "No updates recorded.\n");
}

// A start without its end, and a line cut short after it, as a killed program leaves them.
TEST_F(UpdateHistoryTest, AnInterruptedUpdateIsNamedAndTheNextRunCompletesIt) {
  WriteFleet({Scanner("front-desk")});
  const std::string package = WritePackage("pkg");
  std::filesystem::create_directories(folder() + "/state/pellamar");
  // The temporary stream closes at the end of this statement, so both lines are on disk before the
  // program starts. The second breaks off inside a key and has no newline, so it must not count as
  // the end of 1-2-3.
  std::ofstream(HistoryPath())
      << R"({"event":"start","id":"1-2-3","time":"2026-12-18T01:00:00Z","version":"3.22",)"
      << R"("job":"package","scanner":{"name":"QS-4100","connection":1,)"
      << R"("serialNumber":"ZQ4100000017","macAddress":"00-1B-2C-00-00-11","ipAddress":"",)"
      << R"("hostName":""},"buildBefore":"12000","package":"/pkg/"})" << "\n"
      << R"({"event":"end","id":"1-2-3","ti)";

  const std::string warning = "pellamar: the last update of ";
  // Listing names the interrupted update but does not settle it: the automatic run below still has
  // to give the warning.
  auto list = Finished({"--list"}, folder());
  EXPECT_NE(list->err().find(warning), std::string::npos) << Describe(*list);
  EXPECT_NE(list->err().find("was interrupted; updating it again brings it back."),
            std::string::npos)
      << Describe(*list);

  auto update = Finished({"-a"}, package);
  EXPECT_EQ(update->exitCode(), 0) << Describe(*update);
  EXPECT_NE(update->err().find(warning), std::string::npos) << Describe(*update);

  auto document = Finished({"--history", "--json"}, folder());
  const json parsed = json::parse(document->out(), nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << document->out();
  // The cut line must not swallow the records of the new run, which would leave fewer than two
  // entries here.
  ASSERT_EQ(parsed["history"].size(), 2u) << document->out();
  EXPECT_EQ(parsed["history"][0]["result"], "completed");
  // The old entry stays interrupted even though a later run brought the scanner back.
  EXPECT_EQ(parsed["history"][1]["result"], "interrupted");

  // The warning goes by the scanner's latest update, so it is gone although the interrupted entry
  // is still in the history.
  auto again = Finished({"--list"}, folder());
  EXPECT_EQ(again->err().find(warning), std::string::npos) << Describe(*again);
}

// The program killed in the middle of the transfer (the simulator's kill knob): the next automatic
// run names the interrupted update, completes it, and the history shows both.
TEST_F(UpdateHistoryTest, AProgramKilledDuringTheTransferIsCompletedByTheNextRun) {
  WriteFleet({Scanner("front-desk")});
  const std::string package = WritePackage("pkg");
  RunOptions killed;
  killed.environment = {"QEL_SCAN_SIM_KILL_AT_CALL=" + std::to_string(kKillAtCall)};
  auto first = Start({"-a"}, package, killed);
  ASSERT_TRUE(first->Finish(SecondsFromNow(kRunSeconds))) << Describe(*first);
  ASSERT_EQ(first->endSignal(), SIGKILL) << Describe(*first);
  // Guards kKillAtCall: if the count of calls before the transfer grew past it, the kill would
  // come too early and this text would be missing.
  EXPECT_NE(first->out().find("Downloading file: main.qel"), std::string::npos) << Describe(*first);

  auto second = Finished({"-a"}, package);
  EXPECT_EQ(second->exitCode(), 0) << Describe(*second);
  EXPECT_NE(second->err().find("was interrupted; updating it again brings it back."),
            std::string::npos)
      << Describe(*second);
  EXPECT_NE(second->out().find("Download completed successfully."), std::string::npos)
      << Describe(*second);
  const json scanner = ShownScanner("front-desk");
  EXPECT_EQ(scanner.value("build", 0), 12500) << scanner.dump(2);
  // The default of -1 makes a missing field fail instead of passing for 0.
  EXPECT_EQ(scanner.value("downloadState", -1), 0) << scanner.dump(2);

  auto table = Finished({"--history"}, folder());
  // Both positions are checked against npos first; a missing " interrupted " would otherwise
  // satisfy the order check, as npos is the largest value.
  const size_t done = table->out().find(" completed ");
  const size_t interrupted = table->out().find(" interrupted ");
  EXPECT_NE(done, std::string::npos) << table->out();
  EXPECT_NE(interrupted, std::string::npos) << table->out();
  EXPECT_LT(done, interrupted) << "newest first\n" << table->out();
}

}  // namespace
}  // namespace pellamar
