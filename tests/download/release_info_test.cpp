/*
 * Checks how the text describing a firmware package, and a record with date and time, reach a
 * scanner. The first tests compare the date record byte by byte without a device. The others run
 * SendReleaseInfo and SendAdditionalInfo against a simulated scanner and read back the exchanges,
 * where W84:n is a write of n bytes to buffer 84 hex and R80 a read of buffer 80 hex. Both calls
 * share the work buffer: the status the first leaves there decides whether the second sends
 * anything.
 */
#include "download/release_info.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/scanner_session_fixture.h"

namespace pellamar {
namespace {

// std::tm counts years from 1900 and months from 0. Nothing is normalised, so a test can pass
// month 13 (tm_mon 12) or hour 24.
std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

std::string Bytes(const AdditionalInfoRecord& record) {
  return std::string(record.begin(), record.end());
}

TEST(AdditionalInfoRecordTest, HoldsDateAndTimeInFixedFields) {
  const AdditionalInfoRecord record = BuildAdditionalInfoRecord(Local(2024, 1, 5, 9, 7, 3));
  // The date takes 13 bytes (11 characters, two zeros) and the time 9 (8 and one zero), 22 in all.
  // The length is passed because a plain literal would end at its first zero. The literal is split
  // because \0 followed by the hour's digits would be read as a longer octal escape.
  EXPECT_EQ(Bytes(record), std::string("Jan 05 2024\0\0"
                                       "09:07:03\0",
                                       22));
}

TEST(AdditionalInfoRecordTest, MonthsAreEnglishAbbreviations) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    const AdditionalInfoRecord record =
        BuildAdditionalInfoRecord(Local(1999, month, 31, 23, 59, 60));
    EXPECT_EQ(Bytes(record), std::string(months[month - 1]) + std::string(" 31 1999\0\0"
                                                                          "23:59:60\0",
                                                                          19));
  }
}

TEST(AdditionalInfoRecordTest, TextThatDoesNotFitLeavesItsFieldZero) {
  const std::string zeros(13, '\0');
  // "Jan 05 10000" still fits in 12 characters; one digit more does not.
  EXPECT_EQ(Bytes(BuildAdditionalInfoRecord(Local(10000, 1, 5, 9, 7, 3))).substr(0, 13),
            std::string("Jan 05 10000\0", 13));
  // 13 characters leave no room for the closing zero, so the whole date field stays zero instead
  // of holding a cut date; the time is unaffected.
  EXPECT_EQ(Bytes(BuildAdditionalInfoRecord(Local(100000, 1, 5, 9, 7, 3))),
            zeros + std::string("09:07:03\0", 9));
  // Range decides here, not length: 24:07:03 would fit, but month 13 and hour 24 are out of range
  // and each blanks its own field.
  EXPECT_EQ(Bytes(BuildAdditionalInfoRecord(Local(2024, 13, 5, 24, 7, 3))), std::string(22, '\0'));
}

namespace fs = std::filesystem;
using nlohmann::json;

// An open scanner in an update session, and the package description files as text.
class RecordsTest : public ScannerSessionTest {
 protected:
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The stream is a temporary, closed at the end of the statement, so the text is in the file
  // before the code under test opens it.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string CrLfToLf(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  }
};

TEST_F(RecordsTest, DescriptionGoesInTextMode) {
  Start();
  engine().packageFolder = sim->WritePackage();
  const std::string path = engine().packageFolder + "release.nfo";
  const std::string original = Read(path);
  ASSERT_NE(original.find("\r\n"), std::string::npos);
  // A lone CR stays; 0x1A ends the data, so the part named after it is never described.
  Write(path, original + "; lone\rCR\r\n\x1A#PART=ghost.qel\r\n");
  const std::string expected = CrLfToLf(original) + "; lone\rCR\n";

  EXPECT_EQ(SendReleaseInfo(engine(), id, work.data()), 1) << engine().messageText;
  EXPECT_EQ(Exchanges(),
            (std::vector<std::string>{"W84:" + std::to_string(expected.size()), "R80"}));
  EXPECT_EQ(Info()["packageDescription"], expected);
  // ghost.qel would appear here if the text after 0x1A had been sent.
  EXPECT_EQ(Info()["requested"], json({"main.qel", "scan.qel"}));
  EXPECT_EQ(work[11], 1);  // the status record of the description: scanner older
  const auto shown = window.Messages(UM_SHOW_MESSAGE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Get device information ...");
  EXPECT_EQ(shown[0].wparam, 1u);
}

TEST_F(RecordsTest, LongDescriptionGoesInChunksOfConvertedText) {
  Start();
  // 31 characters and a line end, 3000 times, make about 96,000 converted bytes: more than one
  // chunk of 65,534, less than two.
  std::vector<std::string> comments(3000, "; a comment line of some length");
  engine().packageFolder = sim->WritePackage("package", {{"extraLines", comments}});
  const size_t converted = CrLfToLf(Read(engine().packageFolder + "release.nfo")).size();
  ASSERT_GT(converted, 65534u);
  EXPECT_EQ(SendReleaseInfo(engine(), id, work.data()), 1) << engine().messageText;
  // Chunks are cut from the converted text: of 96,000 bytes the second would carry 30,466. The
  // status is read once, after the last chunk.
  EXPECT_EQ(Exchanges(), (std::vector<std::string>{
                             "W84:65534", "W84:" + std::to_string(converted - 65534), "R80"}));
}

// This test sets no packageFolder: the job finds release.nfo through the folder of fwPartFiles[0].
TEST_F(RecordsTest, PartFilesJobLooksBesideTheFirstPart) {
  Start();
  const std::string package = sim->WritePackage();
  const std::string bare = sim->WritePackage("bare", {{"description", false}});
  engine().job = JobKind::kPartFiles;
  engine().fwPartCount = 1;
  struct Row {
    std::string firstPart;
    bool described;
  };
  const Row rows[] = {{package + "main.qel", true}, {bare + "main.qel", false}, {"main.qel", true}};
  // A part given without folder is looked up in the current directory.
  struct WorkingDirectory {
    // The current directory belongs to the whole process, and the ASSERT in the loop can leave the
    // test early; the destructor restores it either way.
    fs::path before = fs::current_path();
    ~WorkingDirectory() { fs::current_path(before); }
  } restore;
  fs::current_path(package);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.firstPart);
    Forget();
    engine().fwPartFiles[0] = row.firstPart;
    EXPECT_EQ(SendReleaseInfo(engine(), id, work.data()), 1) << engine().messageText;
    const auto exchanges = Exchanges();
    ASSERT_FALSE(exchanges.empty());
    // Without a description the call still returns 1 and ends with the status read; it just does
    // not begin with W84.
    EXPECT_EQ(exchanges.front().starts_with("W84:"), row.described);
    EXPECT_EQ(exchanges.back(), "R80");
  }
}

TEST_F(RecordsTest, DescriptionFailures) {
  Start();
  // Unlike in the part files job, a missing release.nfo is an error here, found before anything is
  // sent.
  engine().packageFolder = sim->folder() + "/nothing/";
  EXPECT_EQ(SendReleaseInfo(engine(), id, work.data()), 0);
  EXPECT_EQ(engine().messageText, "Can't find 'release.nfo' file!");
  EXPECT_TRUE(Exchanges().empty());

  // A package for other hardware: the scanner's verdict comes back as a device error.
  engine().packageFolder = sim->WritePackage("other", {{"hardware", {"SUX"}}});
  EXPECT_EQ(SendReleaseInfo(engine(), id, work.data()), 0);
  EXPECT_EQ(engine().messageText, "Selected scanner is not supported by this firmware package!");

  Start({{"faults", {{{"op", "scanWriteBuffer"}, {"buffer", 0x84}}}}});
  engine().packageFolder = sim->WritePackage();
  EXPECT_EQ(SendReleaseInfo(engine(), id, work.data()), 0);
  EXPECT_EQ(engine().messageText, "Write Error (release.nfo)!");
  // The refused write is listed, but no R80 follows: after a write error the status is not read.
  EXPECT_EQ(
      Exchanges(),
      std::vector<std::string>{
          "W84:" + std::to_string(CrLfToLf(Read(engine().packageFolder + "release.nfo")).size())});
}

TEST_F(RecordsTest, DateRecordOnlyWhenTheScannerAsks) {
  for (bool wanted : {true, false}) {
    SCOPED_TRACE(wanted);
    Start({{"wantsDateRecord", wanted}});
    engine().packageFolder = sim->WritePackage();
    ASSERT_EQ(SendReleaseInfo(engine(), id, work.data()), 1) << engine().messageText;
    // Byte 19 of the status tells whether the scanner wants the date. SendAdditionalInfo needs the
    // same work buffer, filled by SendReleaseInfo, since it reads no status before deciding.
    EXPECT_EQ(work[19], wanted ? 1 : 0);
    Forget();
    EXPECT_EQ(SendAdditionalInfo(engine(), id, work.data()), 1) << engine().messageText;
    if (!wanted) {
      EXPECT_TRUE(Exchanges().empty());  // no record, no second status read
      continue;
    }
    EXPECT_EQ(Exchanges(), (std::vector<std::string>{"W8A:22", "R80"}));
    const json record = Info()["dateRecord"];
    EXPECT_TRUE(std::regex_match(record["date"].get<std::string>(),
                                 std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                            "[0-3][0-9] [0-9]{4}")))
        << record;
    EXPECT_TRUE(std::regex_match(record["time"].get<std::string>(),
                                 std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << record;
    EXPECT_EQ(work[19], 0);  // the new status record is in the work buffer
  }

  // Only buffer 8A fails, so the description still goes through. This relies on the simulated
  // scanner asking for the date by default; otherwise nothing would be written and the call would
  // return 1.
  Start({{"faults", {{{"op", "scanWriteBuffer"}, {"buffer", 0x8A}}}}});
  engine().packageFolder = sim->WritePackage();
  ASSERT_EQ(SendReleaseInfo(engine(), id, work.data()), 1) << engine().messageText;
  EXPECT_EQ(SendAdditionalInfo(engine(), id, work.data()), 0);
  EXPECT_EQ(engine().messageText, "Write Error (additional info)!");
}

}  // namespace
}  // namespace pellamar
