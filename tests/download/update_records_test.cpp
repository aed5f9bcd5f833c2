// The update history read back: starts joined with their ends, newest first, whatever a crash
// left in the file.
#include "download/update_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pellamar {
namespace {

// Serial number and MAC address vary; the rest is fixed, the time included, so "newest first" in
// these tests can only come from the order of the lines. A raw literal after an inserted value
// opens with the quote that closes it.
std::string Start(const std::string& id, const std::string& serial = "ZQ1",
                  const std::string& mac = "00-1B-2C-00-00-01") {
  return R"({"event":"start","id":")" + id + R"(","time":"2026-12-18T01:00:00Z","version":"3.22",)" +
         R"("job":"package","scanner":{"name":"QS-4100","connection":1,"serialNumber":")" + serial +
         R"(","macAddress":")" + mac + R"(","ipAddress":"","hostName":""},"buildBefore":"12000",)" +
         R"("package":"/pkg/"})";
}

// Has neither "changed" nor "step"; a test that needs them builds its own line.
std::string End(const std::string& id, const std::string& result = "done") {
  return R"({"event":"end","id":")" + id + R"(","time":"2026-12-18T01:05:00Z","result":")" +
         result + R"(","text":"Download completed successfully.","buildAfter":"12500"})";
}

TEST(UpdateRecordsTest, StartsAndEndsPairUpNewestFirstAndDamageIsSkipped) {
  const std::vector<std::string> lines = {
      Start("a"),
      End("a"),
      Start("b"),
      R"({"event":"end","id":"b","res)",  // cut short by a crash
      Start("c"),
      End("c", "failed"),
      End("c", "done"),  // a second end changes nothing
      End("zzz"),        // an end without its start
      "not json at all",
      R"({"event":"start"})",  // no id
  };
  size_t skipped = 0;
  const std::vector<UpdateRecord> records = ReadUpdateRecords(lines, &skipped);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].id, "c");
  EXPECT_EQ(records[0].result, "failed");
  EXPECT_EQ(records[1].id, "b");
  // The only end of b is the line cut short, so b counts as interrupted and has no build
  // afterwards.
  EXPECT_TRUE(records[1].interrupted());
  EXPECT_FALSE(records[1].buildAfter);
  EXPECT_EQ(records[2].id, "a");
  EXPECT_EQ(records[2].result, "done");
  EXPECT_EQ(records[2].buildBefore, "12000");
  EXPECT_EQ(records[2].buildAfter, "12500");
  EXPECT_EQ(records[2].package, "/pkg/");
  EXPECT_EQ(records[2].serialNumber, "ZQ1");
  // The five are the cut end of b, the second end of c, the end of zzz, the text that is not JSON
  // and the start without an id.
  EXPECT_EQ(skipped, 5u);
}

// Every ending the program writes is read back with whether the job changed the scanner and
// where it stopped; a result no program writes makes no record, and an older record without
// "changed" leaves it unknown.
TEST(UpdateRecordsTest, EveryEndingIsReadWithWhatChanged) {
  for (const JobEnding ending :
       {JobEnding::kCompleted, JobEnding::kIncomplete, JobEnding::kNothingToDo,
        JobEnding::kDeclined, JobEnding::kCancelled, JobEnding::kCancelledAfterChange,
        JobEnding::kFailed}) {
    const std::string name = JobEndingName(ending);
    SCOPED_TRACE(name);
    const std::string end = R"({"event":"end","id":"a","time":"2026-12-18T01:05:00Z","result":")" +
                            name + R"(","changed":true,"step":"restart","text":"t"})";
    const std::vector<UpdateRecord> records = ReadUpdateRecords({Start("a"), end});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, name);
    EXPECT_EQ(records[0].changed, true);
    EXPECT_EQ(records[0].step, "restart");
    // Interrupted means that no end was read, so even a failed or cancelled job does not count as
    // interrupted.
    EXPECT_FALSE(records[0].interrupted());
  }
  size_t skipped = 0;
  // The end is skipped as a whole and its start stays open: one record, one skipped line.
  const std::vector<UpdateRecord> unknown = ReadUpdateRecords({Start("a"), End("a", "exploded")},
                                                              &skipped);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_TRUE(unknown[0].interrupted()) << "an end no program writes is no end";
  EXPECT_EQ(skipped, 1u);
  EXPECT_FALSE(ReadUpdateRecords({Start("a"), End("a")})[0].changed.has_value());
}

// Which scanner a record is of, and whether that scanner's last update was interrupted.
TEST(UpdateRecordsTest, TheLastUpdateOfAScannerDecidesWhetherItWasInterrupted) {
  // Equals the defaults of Start() in name, connection, serial number and MAC address, so
  // Start("a") is a record of this scanner.
  ScannerEntry scanner;
  scanner.productName = "QS-4100";
  scanner.connectionKind = 1;
  scanner.serialNumber = "ZQ1";
  scanner.serialNumberPresent = 1;
  scanner.macAddressText = "00-1B-2C-00-00-01";
  // Name and connection stay the same while both identifiers differ: the ZQ2 rows show that an
  // equal name does not join two scanners that can be told apart.
  ScannerEntry other = scanner;
  other.serialNumber = "ZQ2";
  other.macAddressText = "00-1B-2C-00-00-02";
  ScannerEntry erased = scanner;  // as a flash image leaves it
  // With neither identifier left, only name and connection can match this entry to a record.
  erased.serialNumber = kNoneText;
  erased.serialNumberPresent = 0;
  erased.macAddressText = kNoMacAddressText;

  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const ScannerEntry* entry;
    bool interrupted;
  };
  // In the first row a has no end, yet the answer is false because b is newer and ended: the
  // scanner's latest record decides. The MAC address row gives the address in lower case against
  // an upper-case entry, so letter case must not matter.
  const Case cases[] = {
      {"newest ended", {Start("a"), Start("b"), End("b")}, &scanner, false},
      {"newest interrupted", {Start("a"), End("a"), Start("b")}, &scanner, true},
      {"another scanner's interruption", {Start("a", "ZQ2", "00-1B-2C-00-00-02")}, &scanner, false},
      {"the other scanner", {Start("a", "ZQ2", "00-1B-2C-00-00-02")}, &other, true},
      {"known by its MAC address alone", {Start("a", "", "00-1b-2c-00-00-01")}, &scanner, true},
      {"no identity: name and connection", {Start("a")}, &erased, true},
      {"no history", {}, &scanner, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the interrupted record, or nothing when the last update ended or none is known.
    const auto found = InterruptedUpdateOf(ReadUpdateRecords(c.lines), *c.entry);
    EXPECT_EQ(found.has_value(), c.interrupted);
  }
}

TEST(UpdateRecordsTest, KeysNameTheScannerAsTheyNameFoundScanners) {
  // at() throws if no record was read, which fails the test; [0] would be undefined behaviour.
  const UpdateRecord record = ReadUpdateRecords({Start("a")}).at(0);
  // Keys ignore letter case, and a MAC address may have colons where the record has dashes.
  EXPECT_TRUE(RecordMatchesKey(record, "zq1"));
  EXPECT_TRUE(RecordMatchesKey(record, "00:1B:2C:00:00:01"));
  EXPECT_FALSE(RecordMatchesKey(record, "ZQ2"));
  EXPECT_FALSE(RecordMatchesKey(record, ""));
}

}  // namespace
}  // namespace pellamar
