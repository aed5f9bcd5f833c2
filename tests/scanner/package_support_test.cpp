/*
 * Checks the decision whether a firmware package fits an open scanner, and the buffer exchanges
 * that lead to it. The scanner's model is read first; then a command and the package's description
 * file are written to it, and its status is read back for the verdict. Each test calls Open for a
 * fresh engine and simulator, runs Check, and compares the answer, the stored verdict, the
 * exchanges and the new boxes. In the exchange lists R and W mean read and write, followed by the
 * buffer number in hex and, for writes, the byte count.
 */
#include "scanner/package_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// Planted in firmwareStatus before each check; finding it afterwards shows that no verdict was
// stored.
constexpr uint8_t kUnjudged = 9;
constexpr int kEntry = 3;

json ScannerWith(json overrides) {
  json s = SimFixture::Scanner("s");
  // A merge patch goes into nested objects, so overriding the firmware build leaves the other
  // firmware fields as they were.
  s.merge_patch(overrides);
  return s;
}

class PackageSupportTest : public EngineTest {
 protected:
  // A fresh engine and a fleet of one scanner, opened; the package folder holds the default
  // sample package (build 12500 for boards D and F).
  void Open(json scanner) {
    // The old simulator is destroyed first; assigning the new one directly would construct it
    // while the old one still existed.
    sim_.reset();
    ResetEngine();
    sim_ = std::make_unique<SimFixture>(SimFixture::Config({std::move(scanner)}), &clock);
    // A failure here leaves only this helper, not the calling test, which then goes on with a
    // half-prepared fixture.
    ASSERT_TRUE(sim_->OpenFirstScanner(&id_));
    engine().packageFolder = sim_->WritePackage();
    engine().scanners[kEntry].firmwareStatus = kUnjudged;
    // Taken last, together with clearing the log, so that boxes and exchanges from the preparation
    // are not counted for the check.
    boxesBefore_ = prompts.BoxCount();
    sim_->ClearLog();
  }

  bool Check(int32_t quiet) { return CheckPackageSupport(engine(), kEntry, id_, quiet); }
  uint8_t Verdict() { return engine().scanners[kEntry].firmwareStatus; }

  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts = prompts.BoxTexts();
    return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(boxesBefore_), texts.end());
  }

  std::unique_ptr<SimFixture> sim_;
  int32_t id_ = 0;
  size_t boxesBefore_ = 0;
};

TEST_F(PackageSupportTest, UnsetModelFitsWithoutSendingAnything) {
  Open(ScannerWith({{"productId", "00"}}));
  // With a folder that does not exist, a positive answer also shows that the package was not
  // needed.
  engine().packageFolder = sim_->folder() + "/nowhere/";
  EXPECT_TRUE(Check(0));
  EXPECT_EQ(sim_->BufferExchanges(), std::vector<std::string>{"R90"});
  EXPECT_EQ(Verdict(), kUnjudged);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(PackageSupportTest, StoresTheScannersVerdictOnThePackage) {
  struct Row {
    const char* name;
    json scanner;
    bool fits;
    uint8_t verdict;
  };
  // The package has build 12500, so 12000 counts as older and 13000 as newer, and both still fit.
  // Board E is not among the package's boards D and F: the answer is no, without a verdict and
  // without a box, although quiet is 0.
  const std::vector<Row> rows = {
      {"older", ScannerWith({{"firmware", {{"build", 12000}}}}), true, kFirmwareOlder},
      {"newer", ScannerWith({{"firmware", {{"build", 13000}}}}), true, kFirmwareNewer},
      {"same", ScannerWith({{"firmware", {{"build", 12500}}}}), true, kFirmwareSame},
      {"other board", ScannerWith({{"boardLetter", "E"}}), false, kUnjudged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Open(row.scanner);
    EXPECT_EQ(Check(0), row.fits);
    EXPECT_EQ(Verdict(), row.verdict);
    EXPECT_TRUE(NewBoxes().empty());
  }
}

TEST_F(PackageSupportTest, SendsTheDescriptionAsTextAfterCommand0x80) {
  Open(SimFixture::Scanner("s"));
  std::ifstream in(engine().packageFolder + "release.nfo", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without a CR LF in the sample file the conversion below would go untested.
  ASSERT_NE(file.find("\r\n"), std::string::npos);
  std::string text;
  for (size_t i = 0; i < file.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays in the expected text.
    if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')) text += file[i];
  }

  EXPECT_TRUE(Check(1));
  EXPECT_EQ(sim_->BufferExchanges(),
            (std::vector<std::string>{"R90", "W80:2", "W84:" + std::to_string(text.size()),
                                      "R80"}));
  EXPECT_EQ(sim_->ScannerInfo("s")["packageDescription"], text);
}

TEST_F(PackageSupportTest, LongDescriptionGoesInPiecesOf65534Bytes) {
  Open(SimFixture::Scanner("s"));
  {
    // The inner block closes the stream, so the whole file is written before the check reads it.
    std::ofstream out(engine().packageFolder + "release.nfo", std::ios::binary | std::ios::trunc);
    out << "#BUILD=00012500\r\n#HARDWARE=SUD\r\n";
    for (int i = 0; i < 2000; ++i) out << "#COMMENT=" << std::string(30, 'c') << "\r\n";
  }
  // The lines have 15, 13 and 39 characters plus one LF each, 80030 bytes in all. The first piece
  // takes 65534, which leaves 14496 for the second.
  const size_t length = 16 + 14 + 2000 * 40;  // after CR LF became LF
  Check(1);
  EXPECT_EQ(sim_->BufferExchanges(),
            (std::vector<std::string>{"R90", "W80:2", "W84:65534",
                                      "W84:" + std::to_string(length - 65534), "R80"}));
}

TEST_F(PackageSupportTest, FailuresAnswerNoWithTheirBoxUnlessQuiet) {
  struct Row {
    const char* name;
    json fault;  // null: the description file is missing
    std::string box;
    std::vector<std::string> calls;
  };
  auto fault = [](const char* op, int buffer) {
    return json{{"op", op}, {"buffer", buffer}, {"call", 1}, {"result", -1}, {"asc", 0x2400}};
  };
  // The first two failures have no box even when quiet is 0. An empty call list means that the
  // exchanges are not compared. The missing description is noticed only after the command has been
  // sent, so W80:2 appears in that row.
  const std::vector<Row> rows = {
      {"model read", fault("scanReadBuffer", 0x90), "", {"R90"}},
      {"command 0x80", fault("scanWriteBuffer", 0x80), "", {"R90", "W80:2"}},
      {"no description", nullptr, "Can't find package information file!", {"R90", "W80:2"}},
      {"description write", fault("scanWriteBuffer", 0x84), "Can't write information file!", {}},
      {"status read", fault("scanReadBuffer", 0x80), "Can't read device status!", {}},
  };
  for (const Row& row : rows) {
    for (int32_t quiet : {0, 1}) {
      SCOPED_TRACE(std::string(row.name) + (quiet ? ", quiet" : ""));
      // A null fault leaves the scanner unchanged; the failure then comes from the folder set on
      // the next line.
      Open(ScannerWith(row.fault.is_null() ? json::object() : json{{"faults", {row.fault}}}));
      if (row.fault.is_null()) engine().packageFolder = sim_->folder() + "/nowhere/";
      EXPECT_FALSE(Check(quiet));
      EXPECT_EQ(Verdict(), kUnjudged);
      if (quiet || row.box.empty()) {
        EXPECT_TRUE(NewBoxes().empty());
      } else {
        EXPECT_EQ(NewBoxes(), std::vector<std::string>{row.box});
        ASSERT_FALSE(prompts.Boxes().empty());
        EXPECT_EQ(prompts.Boxes().back().icon, PromptIcon::Error);
      }
      if (!row.calls.empty()) {
        EXPECT_EQ(sim_->BufferExchanges(), row.calls);
      }
    }
  }
}

}  // namespace
}  // namespace pellamar
