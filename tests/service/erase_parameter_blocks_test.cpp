/*
 * Runs the erase of parameter blocks and profiles on a simulated scanner, from the confirming
 * question to the last progress value. EraseParameterBlocks returns 1 when both parts are erased,
 * -1 with a text in messageText when a call is refused, and -2 when the user declines. The job
 * already holds the scanner open; the erase adds an open of its own, writes its two selectors and
 * closes just that one. The prompt answer has to be queued before Run().
 */
#include "service/erase_parameter_blocks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/selected_scanner_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

constexpr int kEraseBuffer = 0x3F;
constexpr const char* kQuestion = "Do you want to erase the parameter blocks and profiles ?";

class EraseParameterBlocksTest : public SelectedScannerTest {
 protected:
  // Expects StartSelected() to have run, since `id` and the engine belong to the selected scanner.
  int Run() { return EraseParameterBlocks(engine(), id); }

  // The UM_PROGRESS values; each moves both bars (lparam 1).
  std::vector<WParam> Progress() {
    // Reads the values twice, once unfiltered and once for lparam 1. Equal lists mean that no
    // progress message was posted with another lparam.
    const std::vector<WParam> values = window.Values(UM_PROGRESS);
    EXPECT_EQ(window.Values(UM_PROGRESS, 1), values) << "both bars follow";
    return values;
  }
  bool Erased(const char* what) { return Info()[what].get<bool>(); }

  FaultyScanLibrary faulty{ScanLibraryBinding::Instance()};
};

// The bars are set to 0 at both ends even when nothing happens in between.
TEST_F(EraseParameterBlocksTest, DecliningSendsNothing) {
  StartSelected();
  prompts.QueueAnswer(PromptAnswer::No);
  EXPECT_EQ(Run(), -2);
  const auto boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kQuestion);
  EXPECT_EQ(boxes[0].icon, PromptIcon::Question);
  EXPECT_EQ(boxes[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(Operations(), std::vector<std::string>{});
  EXPECT_EQ(Progress(), (std::vector<WParam>{0, 0}));
  EXPECT_EQ(window.Count(UM_SHOW_MESSAGE), 0u);
  EXPECT_FALSE(Erased("parameterBlocksErased"));
  EXPECT_FALSE(Erased("profilesErased"));
}

// Selector 01 erases the parameter blocks and 02 the profiles. The bars show 25 before the first
// write, 50 before the second and 100 after it, then return to 0. The message window is shown with
// 1 and hidden with 0.
TEST_F(EraseParameterBlocksTest, YesErasesBlocksThenProfilesOnAnOpenOfItsOwn) {
  StartSelected();
  prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_EQ(Run(), 1) << engine().messageText;
  EXPECT_TRUE(Erased("parameterBlocksErased"));
  EXPECT_TRUE(Erased("profilesErased"));
  EXPECT_EQ(WrittenData(kEraseBuffer), (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(Operations(), (std::vector<std::string>{"scanOpenScanner", "scanWriteBuffer",
                                                    "scanWriteBuffer", "scanCloseScanner"}));
  EXPECT_EQ(Progress(), (std::vector<WParam>{0, 25, 50, 100, 0}));
  EXPECT_EQ(window.Texts(),
            (std::vector<std::string>{"Erasing parameter blocks...", "Erasing profiles..."}));
  EXPECT_EQ(window.Values(UM_SHOW_MESSAGE), (std::vector<WParam>{1, 0}));
  EXPECT_EQ(Info()["open"], 1) << "the job's own open stays";
}

// A refused first write must keep the second from being sent. A refused second one leaves the
// parameter blocks erased, as nothing is rolled back.
TEST_F(EraseParameterBlocksTest, RefusalsStopTheErase) {
  struct Row {
    json faults;
    const char* text;
    std::vector<std::string> data;  // the erase selectors sent
    bool blocksErased;
    std::vector<WParam> progress;
  };
  // `call` picks which write to the erase buffer fails: 1 hits selector 01, 2 hits selector 02.
  const auto refuse = [](int call) {
    return json::array({{{"op", "scanWriteBuffer"}, {"buffer", kEraseBuffer}, {"call", call}}});
  };
  const Row rows[] = {
      {refuse(1), "Unable to erase parameter blocks!", {"01"}, false, {0, 25, 0}},
      {refuse(2), "Unable to erase profiles!", {"01", "02"}, true, {0, 25, 50, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    StartSelected({{"faults", row.faults}});
    prompts.QueueAnswer(PromptAnswer::Yes);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(engine().messageText, row.text);
    EXPECT_EQ(WrittenData(kEraseBuffer), row.data);
    EXPECT_EQ(Erased("parameterBlocksErased"), row.blocksErased);
    EXPECT_FALSE(Erased("profilesErased"));
    EXPECT_EQ(Progress(), row.progress);
    EXPECT_EQ(Info()["open"], 1) << "the erase's own open is closed";
  }
}

TEST_F(EraseParameterBlocksTest, SecondOpenRefused) {
  scanLibrary = &faulty;
  StartSelected();
  // Cleared after the start, so the counts below leave out the job's own open, and the fault set
  // next hits the erase's open.
  faulty.ClearLog();
  faulty.Fail("scanOpenScanner", -1);
  prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(engine().messageText, "Can't open selected scanner!");
  EXPECT_EQ(faulty.Count("scanWriteBuffer"), 0u);
  EXPECT_EQ(faulty.Count("scanCloseScanner"), 0u) << "nothing to close";
  // The 25 is missing, so the first step is reported only once the scanner is open.
  EXPECT_EQ(Progress(), (std::vector<WParam>{0, 0}));
  EXPECT_EQ(Info()["open"], 1);
}

}  // namespace
}  // namespace pellamar
