/*
 * Checks how a phase and its percent become one value on the overall bar, by reading back the
 * messages posted to a recording window. The engine keeps a mark between calls that holds phase 3
 * back from falling, so tests reset it with phase 0 before they rely on exact values.
 */
#include "engine/overall_progress.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/engine_fixture.h"

namespace pellamar {
namespace {

// The overall values posted to window since it was created.
std::vector<WParam> Posted(RecordingMessageTarget& window) {
  std::vector<WParam> values;
  for (const auto& m : window.Messages()) {
    EXPECT_EQ(m.message, UM_PROGRESS_STEP);
    EXPECT_FALSE(m.sent);
    EXPECT_EQ(m.lparam, 0);
    values.push_back(m.wparam);
  }
  return values;
}

TEST(OverallProgressTest, MapsEachPhaseOntoTheOverallBar) {
  EngineFixture fixture;
  DownloadEngine& engine = fixture.engine();
  struct Row {
    uint8_t phase;
    uint32_t percent, fileNumber, fileCount;
    WParam overall;
  };
  // Phase 1 covers 0 to 15, phase 2 covers 15 to 90 and phase 3 covers 90 to 99; phase 0 passes
  // the percent through. Integer division drops the rest: a scaled 49 gives 15 * 49 / 100 = 7 in
  // phase 1 and 15 + 75 * 49 / 100 = 51 in phase 2.
  const Row rows[] = {
      {1, 50, 2, 3, 7},    // scaled 33 * 50 / 100 + 100 / 3 = 49
      {2, 50, 2, 3, 51},
      {1, 100, 3, 3, 14},  // scaled 33 + 66 = 99
      {2, 100, 3, 3, 89},
      {1, 0, 1, 3, 0},
      {1, 100, 0, 0, 15},  // one file: the percent itself
      {1, 100, 2, 0, 15},  // no count: the percent itself
      {2, 0, 0, 0, 15},
      {2, 100, 0, 0, 90},
      {3, 0, 0, 0, 90},
      {3, 100, 0, 0, 99},
      {0, 37, 0, 0, 37},
  };
  for (const Row& row : rows) {
    // Clears the mark left by the row before; the message this posts is then dropped.
    PostOverallProgress(engine, 0, 0);
    fixture.window.Clear();
    PostOverallProgress(engine, row.phase, row.percent, row.fileNumber, row.fileCount);
    EXPECT_EQ(Posted(fixture.window), std::vector<WParam>{row.overall})
        << "phase " << int(row.phase) << ", percent " << row.percent << ", file "
        << row.fileNumber << " of " << row.fileCount;
  }
}

TEST(OverallProgressTest, RebootPhaseNeverGoesBackUntilReset) {
  EngineFixture fixture;
  DownloadEngine& engine = fixture.engine();
  PostOverallProgress(engine, 0, 0);
  PostOverallProgress(engine, 3, 50);
  PostOverallProgress(engine, 3, 30);  // 92 is below the mark: not posted
  PostOverallProgress(engine, 3, 60);
  PostOverallProgress(engine, 3, 60);  // equal to the mark: posted
  EXPECT_EQ(engine.overallProgressMark, 95u);

  PostOverallProgress(engine, 0, 5);
  // Phase 0 posts its own 5 but puts the mark at 0, so the 92 refused before is posted now.
  EXPECT_EQ(engine.overallProgressMark, 0u);
  PostOverallProgress(engine, 3, 30);
  EXPECT_EQ(Posted(fixture.window), (std::vector<WParam>{0, 94, 95, 95, 5, 92}));
}

TEST(OverallProgressTest, UnknownPhasePostsNothing) {
  EngineFixture fixture;
  PostOverallProgress(fixture.engine(), 4, 50);
  EXPECT_TRUE(fixture.window.Messages().empty());
}

}  // namespace
}  // namespace pellamar
