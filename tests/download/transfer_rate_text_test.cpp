// The step bar's rate and time left while a part file goes to a simulated scanner, in virtual
// time: every chunk takes 50 ms of the engine's clock.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/file_transfer.h"
#include "engine/messages.h"
#include "engine/transfer_rate.h"
#include "support/scanner_session_fixture.h"

namespace pellamar {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kChunkMs = 50;
constexpr uint64_t kChunks = 62;

class TransferRateTextTest : public ScannerSessionTest {
 protected:
  // A part the scanner accepts that is exactly kChunks whole chunks long.
  std::string PartOfChunks() {
    const uint64_t total = kChunks * kChunkSize;
    const auto write = [&](uint64_t content) {
      return sim->WritePackage("exact", {{"parts", {{{"name", "exact.qel"}, {"size", content}}}}}) +
             "exact.qel";
    };
    // The header line names the size: measured with a size of as many digits.
    const uint64_t header = fs::file_size(write(4000000)) - 4000000;
    const std::string path = write(total - header);
    EXPECT_EQ(fs::file_size(path), total);
    return path;
  }

  // The step bar's text as a window shows it for each UM_PROGRESS, read while handling the
  // message; the clock then moves on by one chunk's time.
  std::vector<std::string> SendMeasured(const std::string& path) {
    std::vector<std::string> shown;
    window.On(UM_PROGRESS, [&](const RecordedMessage& m) {
      shown.push_back(StepBarText(static_cast<int>(m.wparam), engine().transferMeter.Text()));
      clock.AdvanceBy(kChunkMs);
      return 0;
    });
    EXPECT_EQ(SendFile(engine(), id, work.data(), path, nullptr), 1) << engine().messageText;
    window.On(UM_PROGRESS, nullptr);
    return shown;
  }
};

TEST_F(TransferRateTextTest, ShownAfterTheFirstSecondAndGoneAtTheEnd) {
  Start();
  EnterPartsMode();
  const std::string path = PartOfChunks();
  ASSERT_TRUE(Command(0x87));

  const std::vector<std::string> shown = SendMeasured(path);

  ASSERT_EQ(shown.size(), kChunks + 1);  // one per chunk, then the bar back at 0
  // Chunk k is reported at (k - 1) * 50 ms: nothing until a second has passed (chunk 21).
  for (size_t k = 1; k <= 20; ++k) EXPECT_EQ(shown[k - 1], "") << "chunk " << k;
  // 21 chunks in 1 s: 1,376,214 B/s, 2,686,894 bytes left (1.95 s, shown rounded up).
  EXPECT_EQ(shown[20], "33 % - 1.4 MB/s - 0:02 left");
  // 41 chunks in 2 s.
  EXPECT_EQ(shown[40], "66 % - 1.3 MB/s - 0:02 left");
  // 42 chunks in 2.05 s: 1.0 s left.
  EXPECT_EQ(shown[41], "67 % - 1.3 MB/s - 0:01 left");
  EXPECT_EQ(shown[kChunks - 1], "100 % - 1.3 MB/s - 0:00 left");
  EXPECT_EQ(shown[kChunks], "");
  EXPECT_EQ(engine().transferMeter.Text(), "");
}

TEST_F(TransferRateTextTest, ATransferOfLessThanASecondShowsNothing) {
  Start();
  EnterPartsMode();
  ASSERT_TRUE(Command(0x87));
  // main.qel: two chunks, 50 ms.
  for (const std::string& text : SendMeasured(folder + "main.qel")) EXPECT_EQ(text, "");
}

TEST_F(TransferRateTextTest, ACancelledTransferLeavesNoText) {
  Start();
  EnterPartsMode();
  const std::string path = PartOfChunks();
  ASSERT_TRUE(Command(0x87));
  size_t chunks = 0;
  window.On(UM_PROGRESS, [&](const RecordedMessage&) {
    clock.AdvanceBy(kChunkMs);
    if (++chunks == 30) engine().cancelEvent.Set();
    return 0;
  });
  int32_t cancelled = 0;
  EXPECT_EQ(SendFile(engine(), id, work.data(), path, &cancelled), 1);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(engine().transferMeter.Text(), "");
}

}  // namespace
}  // namespace pellamar
