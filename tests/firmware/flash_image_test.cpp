/*
 * Tests flash image recognition at three levels: FindFlashMarker searches one block in memory,
 * ReadFlashImageType goes through a file block by block, and CheckFlashImage compares the two
 * letters behind the marker with the selected scanner. FlashImageFiles writes the files into a
 * folder named after the running test, with contents mostly made by Image. CheckFlashImageTest
 * starts from a matching scanner, image and build, and its tests then change engine fields to
 * reach the other outcomes. These show in the return value, the recorded boxes and the window
 * messages.
 */
#include "firmware/flash_image.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/engine_fixture.h"

namespace pellamar {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBlock = kFlashBlockSize;
// The marker has 13 characters and the two type letters behind it complete 15 bytes, so the last
// start that can count lies 15 bytes before the end of a block.
const std::string kMarker = "HWSETTINGS=SU";

// Owns one folder from construction to destruction. It has to be created while a test runs, since
// current_test_info() is null outside of one, and the files behind the paths from Write go away
// with it.
class FlashImageFiles {
 public:
  FlashImageFiles() {
    // The process id keeps concurrent runs of the suite (other build trees) apart.
    dir_ = fs::temp_directory_path() /
           ("pellamar-flash-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  ~FlashImageFiles() { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    // The unnamed stream closes at the end of this statement, so the content is written out before
    // the path is returned. A failed open raises no error, which one test below uses to get the
    // path of a file that does not exist.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

 private:
  fs::path dir_;
};

// A first line, then `blocks` zero-filled blocks plus `tail` bytes, with text placed at `at`
// (counted from the end of the first line).
std::string Image(size_t blocks, size_t tail, size_t at, const std::string& text,
                  const std::string& firstLine = "FLASH IMAGE 123456\n") {
  // Overwriting in place keeps the body's length as long as the text fits between its offset and
  // the end.
  std::string body(blocks * kBlock + tail, '\0');
  body.replace(at, text.size(), text);
  return firstLine + body;
}

TEST(FindFlashMarkerTest, EveryProcessorVariantFindsTheFirstWholeMarker) {
  // Random bytes, so that the vector filters see many near misses.
  std::vector<uint8_t> background(kBlock);
  // The fixed seed gives the same background in every run, so a failing offset can be repeated.
  std::mt19937 random(7);
  for (uint8_t& byte : background) byte = static_cast<uint8_t>(random());
  struct Row {
    size_t size;  // of the block searched
    // Placed in this order, later ones over earlier ones. The row with 1000, 1013 and 1017 puts a
    // marker right behind two broken beginnings: 1000 plus 13 characters is 1013, plus 4 more is
    // 1017.
    std::vector<std::pair<size_t, std::string>> texts;
    long expected;  // offset of the marker found; -1 for none
  };
  const std::string marker = kMarker + "DA";
  // Starts at odd and even offsets, at the edges of 32-byte vectors and 128-byte steps.
  const Row rows[] = {
      {kBlock, {{0, marker}}, 0},
      {kBlock, {{31, marker}}, 31},
      {kBlock, {{63, marker}}, 63},
      {kBlock, {{127, marker}}, 127},
      {kBlock, {{255, marker}}, 255},
      {kBlock, {{256, marker}}, 256},
      {kBlock, {{1001, marker}}, 1001},
      {kBlock, {{70000, marker}, {90001, kMarker + "XY"}}, 70000},
      {kBlock, {{90000, kMarker + "XY"}, {90015, marker}}, 90000},
      {kBlock, {{1000, "HWSETTINGS=S-"}, {1013, "WSHW"}, {1017, marker}}, 1017},
      {kBlock, {{kBlock - 15, marker}}, static_cast<long>(kBlock - 15)},
      {kBlock, {{kBlock - 14, kMarker + "D"}}, -1},  // its letters would lie outside
      {kBlock, {{kBlock - 200, "HWSETTINGS=S"}, {kBlock - 188, "X"}}, -1},
      // Blocks that end inside a vector step.
      {1000, {{985, marker}}, 985},
      {1000, {{767, marker}}, 767},
      {1000, {{986, kMarker + "D"}}, -1},
  };
  for (MarkerScan scan : {MarkerScan::Portable, MarkerScan::Avx2}) {
    // A variant reported as unsupported is skipped, so on such a machine the test covers fewer
    // scans and still passes.
    if (!MarkerScanSupported(scan)) continue;
    for (const Row& row : rows) {
      // A fresh copy per row removes the texts of the previous one. The row's size may be at most
      // kBlock, the length of the background.
      std::vector<uint8_t> block(background.begin(), background.begin() + row.size);
      for (const auto& [at, text] : row.texts)
        std::copy(text.begin(), text.end(), block.begin() + at);
      const uint8_t* found = FindFlashMarker(block.data(), block.size(), scan);
      EXPECT_EQ(found == nullptr ? -1 : found - block.data(), row.expected)
          << "variant " << static_cast<int>(scan) << ", first text at " << row.texts[0].first;
    }
  }
}

// The search takes whole blocks, counted from the byte after the first line feed, and looks at
// each by itself. A marker at kBlock - 6 has 6 of its 13 characters in one block and 7 in the next
// and is missed; so is one in the 4000 bytes left over after a full block.
TEST(ReadFlashImageTypeTest, SearchesWholeBlocksAfterTheFirstLine) {
  struct Row {
    const char* name;
    std::string content;
    bool found;
  };
  const Row rows[] = {
      {"at the start of the first block", Image(2, 0, 0, kMarker + "DA"), true},
      {"inside the vector steps", Image(1, 0, 5000, kMarker + "DA"), true},
      {"letters are the block's last bytes", Image(2, 0, kBlock - 15, kMarker + "DA"), true},
      {"letters cross into the next block", Image(2, 0, kBlock - 14, kMarker + "DA"), false},
      {"marker crosses two blocks", Image(2, 0, kBlock - 6, kMarker + "DA"), false},
      {"in the second block", Image(2, 0, kBlock + 77, kMarker + "DA"), true},
      {"in a shorter last block", Image(1, 4000, kBlock + 10, kMarker + "DA"), false},
      {"file shorter than one block", Image(0, 4000, 10, kMarker + "DA"), false},
      {"after decoys", Image(1, 0, 64, "HWSETTINGS=SXH-----------UHWSETTINGS=S" + kMarker + "DA"),
       true},
      {"empty first line", Image(1, 0, 0, kMarker + "DA", "\n"), true},
      {"only in the first line", "xx" + kMarker + "XY\n" + std::string(kBlock, '\0'), false},
      {"no line feed at all", std::string(3 * kBlock, 'a'), false},
  };
  FlashImageFiles files;
  for (const Row& row : rows) {
    // These start values differ from the expected letters, so the checks below show that a failed
    // search leaves the outputs untouched.
    uint8_t first = 1, second = 2;
    const std::string path = files.Write("image.qel", row.content);
    EXPECT_EQ(ReadFlashImageType(path, &first, &second), row.found) << row.name;
    EXPECT_EQ(first, row.found ? 'D' : 1) << row.name;
    EXPECT_EQ(second, row.found ? 'A' : 2) << row.name;
  }
}

TEST(ReadFlashImageTypeTest, FirstMarkerWinsAndLettersMayBeAbsent) {
  FlashImageFiles files;
  std::string content = Image(1, 0, 300, kMarker + "XB");
  // The line feed is at index 18, so this lands at body offset 899, behind the first marker at
  // 300.
  content.replace(content.find('\n') + 900, 15, kMarker + "YC");
  const std::string path = files.Write("image.qel", content);
  uint8_t first = 0;
  EXPECT_TRUE(ReadFlashImageType(path, &first, nullptr));
  EXPECT_EQ(first, 'X');
  EXPECT_TRUE(ReadFlashImageType(path, nullptr, nullptr));
  // The subfolder does not exist and Write does not create it, so no file is made and the path
  // leads nowhere.
  EXPECT_FALSE(ReadFlashImageType(files.Write("missing/none.qel", ""), &first, nullptr));
}

class CheckFlashImageTest : public EngineTest {
 protected:
  // The marker is only in the second part, so a match also shows that a part without one does not
  // end the search. Equal builds make the image count as already installed, which matters in
  // automatic mode.
  void SetUp() override {
    DownloadEngine& e = engine();
    e.selectedScanner = 0;
    ScannerEntry& entry = e.SelectedEntry();
    entry.productId = "00-SUD-A05";
    entry.boardLetter = 'D';
    entry.variantLetter = 'A';
    entry.build = "123456";
    e.flashImageBuild = "123456";
    e.fwPartFiles[0] = files.Write("plain.qel", Image(1, 0, 0, "no marker"));
    e.fwPartFiles[1] = files.Write("flash-123456.qel", Image(1, 0, 40, kMarker + "DA"));
    e.fwPartCount = 2;
  }
  int Check() { return CheckFlashImage(engine(), buffer); }

  FlashImageFiles files;
  uint8_t buffer[8] = {};
};

TEST_F(CheckFlashImageTest, MatchingImageGoesOnQuietly) {
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(buffer[0], 'D');
  EXPECT_EQ(buffer[1], 'A');
  EXPECT_EQ(prompts.BoxCount(), 0u);
  EXPECT_TRUE(window.Messages().empty());
}

// The sixth character of 00-SUD-A05 is D and takes precedence over boardLetter. An unknown product
// id, or one as short as 00, supplies no letter, so boardLetter decides.
TEST_F(CheckFlashImageTest, ScannerBoardLetterComesFromASetModelCode) {
  struct Row {
    const char* productId;
    uint8_t boardLetter;
    int result;
  };
  const Row rows[] = {
      {"00-SUD-A05", 'X', 1},                         // the sixth character counts
      {"00-SUX-A05", 'D', 0}, {"<unknown>", 'D', 1},  // the identity page letter counts
      {"00", 'D', 1},         {"<unknown>", 'X', 0},
  };
  for (const Row& row : rows) {
    engine().SelectedEntry().productId = row.productId;
    engine().SelectedEntry().boardLetter = row.boardLetter;
    // No answer is queued, so the rows expecting 0 rely on an unanswered question counting as a
    // refusal.
    EXPECT_EQ(Check(), row.result) << row.productId << " / " << row.boardLetter;
  }
}

TEST_F(CheckFlashImageTest, MismatchAsksAndNoRefuses) {
  engine().SelectedEntry().variantLetter = 'B';
  prompts.QueueAnswer(PromptAnswer::No);
  EXPECT_EQ(Check(), 0);
  ASSERT_EQ(prompts.BoxCount(), 1u);
  const PromptRecord box = prompts.Boxes()[0];
  EXPECT_EQ(box.icon, PromptIcon::Question);
  EXPECT_EQ(box.buttons, PromptButtons::YesNo);
  EXPECT_EQ(box.text,
            "The selected flash image does not match the scanner hardware!\r\n\r\n"
            "Scanner HW type: \tSUDB\r\nFlash image type: \tSUDA\r\n\r\n"
            "Downloading this flash image will change/reset the scanner hardware type.\r\n\r\n"
            "Do you want to continue anyway?");
  const auto shown = window.Messages(UM_SHOW_MESSAGE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].wparam, 0u);
  EXPECT_EQ(shown[0].text, "The selected flash image does not match the scanner hardware.");

  prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_EQ(Check(), 1);
}

TEST_F(CheckFlashImageTest, ImageWithoutMarkerShowsAsAtSigns) {
  // Only plain.qel is left in the count, so no letters are found and both bytes become 0x40, the
  // at sign.
  engine().fwPartCount = 1;
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(buffer[0], 0x40);
  EXPECT_EQ(buffer[1], 0x40);
  ASSERT_EQ(prompts.BoxCount(), 1u);
  EXPECT_NE(prompts.BoxTexts()[0].find("Flash image type: \tSU@@\r\n"), std::string::npos);
}

TEST_F(CheckFlashImageTest, UnknownScannerLettersShowAsNothing) {
  // The product id has to change too: with the one from SetUp, its sixth character would still
  // supply D.
  engine().SelectedEntry().productId = "<unknown>";
  engine().SelectedEntry().boardLetter = 0;
  engine().SelectedEntry().variantLetter = 0;
  EXPECT_EQ(Check(), 0);
  ASSERT_EQ(prompts.BoxCount(), 1u);
  EXPECT_NE(prompts.BoxTexts()[0].find("Scanner HW type: \tSU\r\nFlash image type: \tSUDA\r\n"),
            std::string::npos);
}

TEST_F(CheckFlashImageTest, AutomaticModeRefusesMismatchAndInstalledBuild) {
  engine().automaticMode = 1;
  EXPECT_EQ(Check(), kFlashImageInstalled);  // same build: nothing to do
  // The builds are still equal here, so a hardware mismatch takes precedence over the already
  // installed result.
  engine().SelectedEntry().boardLetter = 'X';
  engine().SelectedEntry().productId = "<unknown>";
  EXPECT_EQ(Check(), kFlashImageRefused);  // mismatch
  EXPECT_EQ(prompts.BoxCount(), 0u);
  const auto shown = window.Messages(UM_SHOW_MESSAGE);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Scanner is already updated with selected flash image.");
  EXPECT_EQ(shown[1].text, "The selected flash image does not match the scanner hardware!");
  EXPECT_EQ(shown[0].wparam, 1u);
  EXPECT_EQ(shown[1].wparam, 1u);
}

TEST_F(CheckFlashImageTest, InstalledBuildIsSentAgainWhenAskedOrOverwriting) {
  // Interactively an equal build passes without a question. Automatic mode needs overwriteNewer
  // for that, or a different build such as 123457 against 123456.
  EXPECT_EQ(Check(), 1);  // interactive
  engine().automaticMode = 1;
  engine().overwriteNewer = 1;
  EXPECT_EQ(Check(), 1);
  engine().overwriteNewer = 0;
  engine().flashImageBuild = "123457";
  EXPECT_EQ(Check(), 1);
  EXPECT_TRUE(window.Messages().empty());
}

}  // namespace
}  // namespace pellamar
