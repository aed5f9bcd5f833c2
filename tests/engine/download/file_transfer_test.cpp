/*
 * Checks how firmware parts travel to a simulated scanner, both when the scanner asks for package
 * parts by name and when a given list of part files is sent. Each test starts a scanner, enters
 * one of the two modes and then calls a single transfer function. Results are judged from three
 * sides: the simulator's log of buffer calls, the messages the window got, and the engine's text
 * and counters. Entering a mode clears the log and the window, so only the transfer's own traffic
 * is counted.
 */
#include "engine/download/file_transfer.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "engine/download/release_info.h"
#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The direction of a call matters as well as the id: 0x81 and 0x80 are read here for name requests
// and status, but written as commands by the set-up.
constexpr int kNameRequest = 0x81;
constexpr int kStatus = 0x80;
constexpr int kFileData = 0x85;

// A scanner in download mode, reached through ScanLib, with the simulator on the test's clock.
class TransferTest : public EngineTest {
 protected:
  // (Re)starts the simulator with one scanner; changes go into its config. The scanner does not
  // vanish when switched into download mode.
  void Start(const json& changes = json::object()) {
    // Lets a test call Start once per table row. The old simulator goes first, because assigning a
    // new one would build it while the old one still lives.
    if (sim) {
      sim.reset();
      ResetEngine();
      window.Clear();
    }
    json scanner = SimFixture::Scanner("scanner-1", {{"reinitialises", false}});
    // Replaces whole top-level keys, so a row's "faults" list takes the place of an earlier one
    // and is not merged with it.
    scanner.update(changes);
    sim = std::make_unique<SimFixture>(SimFixture::Config({scanner}), &clock);
    ASSERT_TRUE(sim->OpenFirstScanner(&id));
    // Counts as the first write of 0x80, which is why the fault tables aim at call 2 to hit the
    // transfer. A failed ASSERT leaves only this helper; the test itself goes on.
    ASSERT_TRUE(Command(0x80));
  }

  // The package job up to the transfer: description sent, scanner switched to download mode.
  void EnterPackageMode(const json& shape = json::object()) {
    // Parts are looked up in the engine's package folder here, whereas EnterPartsMode leaves that
    // alone and its tests pass full paths.
    engine().packageFolder = sim->WritePackage("package", shape);
    ASSERT_EQ(SendReleaseInfo(engine(), id, work.data()), 1) << engine().messageText;
    ASSERT_EQ(SendAdditionalInfo(engine(), id, work.data()), 1) << engine().messageText;
    ASSERT_TRUE(Command(0x81, 1));
    Forget();
  }

  // The part-files job up to the transfer.
  void EnterPartsMode(const json& shape = json::object()) {
    folder = sim->WritePackage("package", shape);
    ASSERT_TRUE(Command(0x86));
    Forget();
  }

  bool Command(int32_t bufferId, uint8_t second = 0) { return sim->Command(id, bufferId, second); }

  // Clears what the tests look at, but not the simulator's count of calls for faults, which runs
  // on from the start of the scanner.
  void Forget() {
    sim->ClearLog();
    window.Clear();
  }

  // The buffer reads and writes since the last Forget().
  std::vector<json> BufferCalls() { return sim->BufferCalls(); }
  // Refused writes are in the log too, so this gives the chunks tried, not the chunks accepted.
  std::vector<int> WriteLengths(int bufferId) {
    std::vector<int> lengths;
    for (const json& e : BufferCalls()) {
      if (e["op"] == "scanWriteBuffer" && e["buffer"] == bufferId) lengths.push_back(e["length"]);
    }
    return lengths;
  }
  int Reads(int bufferId) {
    int count = 0;
    for (const json& e : BufferCalls())
      count += e["op"] == "scanReadBuffer" && e["buffer"] == bufferId;
    return count;
  }
  // Buffer ids of the writes in order, a run of the same id counted once.
  std::vector<int> WriteSequence() {
    std::vector<int> ids;
    for (const json& e : BufferCalls()) {
      // Reads do not break a run: two files sent as 0x85, status read, 0x85 give a single 0x85.
      if (e["op"] == "scanWriteBuffer" && (ids.empty() || ids.back() != e["buffer"])) {
        ids.push_back(e["buffer"]);
      }
    }
    return ids;
  }
  json Received() { return sim->ScannerInfo("scanner-1")["received"]; }

  // A part file the scanner accepts whose whole length (header line included) is `total`.
  std::string PartOfLength(uint64_t total) {
    // The header's length is not known beforehand, so a first part with 60000 bytes of content
    // measures it, and a second is written with the content cut to fit. The total must exceed the
    // header, or the unsigned subtraction wraps; the check on the final size catches a header
    // whose length changed between the two.
    const auto write = [&](uint64_t content) {
      return sim->WritePackage("exact", {{"parts", {{{"name", "exact.qel"}, {"size", content}}}}}) +
             "exact.qel";
    };
    const uint64_t header = fs::file_size(write(60000)) - 60000;
    const std::string path = write(total - header);
    EXPECT_EQ(fs::file_size(path), total);
    return path;
  }

  std::unique_ptr<SimFixture> sim;
  int32_t id = 0;
  std::string folder;
  std::vector<uint8_t> work = std::vector<uint8_t>(kWorkBufferSize);
};

TEST_F(TransferTest, PackageAnswersEveryRequestWithItsPart) {
  Start();
  EnterPackageMode();
  int32_t cancelled = 0;
  EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), &cancelled), 1) << engine().messageText;
  EXPECT_EQ(cancelled, 0);
  // The scanner's own verdict on what arrived. 98304 bytes exceed one chunk of 65534 and take two;
  // 40960 fit in one.
  EXPECT_EQ(Received(), json({"main.qel ok (98304 bytes in 2 chunks)",
                              "scan.qel ok (40960 bytes in 1 chunks)"}));
  const auto messages = window.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].message, UM_ENABLE_CANCEL);
  EXPECT_EQ(messages[0].wparam, 1u);
  EXPECT_TRUE(messages[0].sent);
  EXPECT_EQ(window.Texts(),
            (std::vector<std::string>{"Downloading file: " + engine().packageFolder + "main.qel",
                                      "Downloading file: " + engine().packageFolder + "scan.qel"}));
  EXPECT_EQ(engine().transferFileCount, 2);
  EXPECT_EQ(window.Values(UM_PROGRESS_STEP).back(), 15u);  // the second of two files complete
  EXPECT_EQ(Reads(kNameRequest), 3);  // two names and "_NO_MORE_FILES_"
}

TEST_F(TransferTest, ScannerThatAsksForNothingGetsNothing) {
  Start();
  // Package and scanner have the same build, so the first name read already brings the end marker
  // and no file data follows.
  EnterPackageMode({{"build", 12000}});  // the parts the scanner already has
  EXPECT_EQ(SendPackageParts(engine(), id, 0, work.data(), nullptr), 1) << engine().messageText;
  EXPECT_EQ(Reads(kNameRequest), 1);
  EXPECT_TRUE(WriteLengths(kFileData).empty());
}

TEST_F(TransferTest, RequestedNameCountsByItsLastComponent) {
  // Both separators count, whatever the platform: "C:\pkg\fw\main.qel" and "../../main.qel" are
  // each looked up as main.qel in the package folder.
  for (const char* prefix : {"fw\\", "C:\\pkg\\fw\\", "fw/", "../../"}) {
    SCOPED_TRACE(prefix);
    Start({{"namePrefix", prefix}});
    EnterPackageMode();
    EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), nullptr), 1) << engine().messageText;
    EXPECT_EQ(window.Texts().front(), "Downloading file: " + engine().packageFolder + "main.qel");
    EXPECT_EQ(Received().size(), 2u);
  }
}

TEST_F(TransferTest, NameThatWouldLeaveThePackageFolderIsNotFound) {
  struct Row {
    const char* requested;
    const char* lookedUp;
  };
  // Only the last component is joined to the package folder, so "sub/" leaves an empty name. The
  // names "..", "." and "" then point to folders that do exist, yet they must be reported as files
  // not found.
  const Row rows[] = {
      {"..", ".."}, {".", "."}, {"sub/", ""}, {"fw\\..", ".."}, {"../outside.qel", "outside.qel"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    Start();
    // A part file that exists only beside the package folder, not in it.
    sim->WritePackage(".", {{"parts", {{{"name", "outside.qel"}}}}, {"description", false}});
    // The description lists no real part, only the odd name, so that name is what the scanner asks
    // for.
    EnterPackageMode(
        {{"parts", json::array()}, {"extraLines", {std::string("#PART=") + row.requested}}});
    // Without this file in place, "not found" for "../outside.qel" would prove nothing.
    ASSERT_TRUE(fs::exists(sim->folder() + "/outside.qel"));
    EXPECT_EQ(SendPackageParts(engine(), id, 1, work.data(), nullptr), 0);
    EXPECT_EQ(engine().messageText,
              "File not found (" + engine().packageFolder + row.lookedUp + ")!");
    EXPECT_TRUE(WriteLengths(kFileData).empty());
  }
}

TEST_F(TransferTest, PackageTransferFailures) {
  Start({{"faults", {{{"op", "scanReadBuffer"}, {"buffer", kNameRequest}, {"asc", 0x404}}}}});
  EnterPackageMode();
  EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), nullptr), 0);
  EXPECT_EQ(engine().messageText, "Read fileName Error (0404)!");

  Start();
  EnterPackageMode();
  // Removed only after the description was sent, so the scanner still asks for it.
  fs::remove(engine().packageFolder + "main.qel");
  EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), nullptr), 0);
  EXPECT_EQ(engine().messageText, "File not found (" + engine().packageFolder + "main.qel)!");
}

TEST_F(TransferTest, CancelBeforeTheTransferSendsNothing) {
  Start();
  EnterPackageMode();
  engine().cancelEvent.Set();
  int32_t cancelled = 0;
  // A cancelled transfer returns 1 like a finished one; only the flag tells them apart.
  EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), &cancelled), 1);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(Reads(kNameRequest), 0);

  engine().fwPartCount = 1;
  engine().fwPartFiles[0] = engine().packageFolder + "main.qel";
  engine().cancelEvent.Set();
  cancelled = 0;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), &cancelled), 1);
  EXPECT_EQ(cancelled, 1);
  // The log is not cleared between the two calls, so this covers both of them, including the 0x87
  // that normally opens a parts transfer.
  EXPECT_TRUE(BufferCalls().empty());
}

TEST_F(TransferTest, FileGoesInChunksOfAtMost65534Bytes) {
  struct Row {
    uint64_t size;
    std::vector<int> chunks;
    std::vector<WParam> percents;
  };
  // Percentages are rounded down: after 65534 of 65535 bytes the bar shows 99, then 100 after the
  // last byte, then 0 as it is reset. An empty file sends no chunk and shows only the reset.
  const Row rows[] = {
      {0, {}, {0}},
      {65534, {65534}, {100, 0}},
      {65535, {65534, 1}, {99, 100, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    Start();
    EnterPartsMode({{"parts", json::array()}});
    // SendFile does not send 0x87 itself; SendFwPartFiles does that before the first part.
    ASSERT_TRUE(Command(0x87));
    const std::string path = row.size == 0 ? sim->folder() + "/empty.qel" : PartOfLength(row.size);
    // A generated part has a header line and cannot be empty, so this one is made by hand. The
    // braces matter: with parentheses the statement would declare a stream named path and create
    // no file.
    if (row.size == 0) std::ofstream{path};
    Forget();
    EXPECT_EQ(SendFile(engine(), id, work.data(), path, nullptr), 1) << engine().messageText;
    EXPECT_EQ(WriteLengths(kFileData), row.chunks);
    EXPECT_EQ(window.Values(UM_PROGRESS), row.percents);
    EXPECT_EQ(window.Values(UM_PROGRESS_STEP).back(), 15u);
    EXPECT_EQ(BufferCalls().back()["buffer"], kStatus);  // the file is confirmed by a status read
    EXPECT_EQ(Reads(kStatus), 1);
  }
}

TEST_F(TransferTest, RejectedChunkCountsOnlyWithADeviceError) {
  struct Row {
    const char* name;
    json fault;
    size_t writes;     // chunk writes tried
    const char* text;  // messageText afterwards; %s = the file
  };
  const Row rows[] = {
      // The status read after the rejected first chunk shows no error, so the rest follows; the
      // scanner then judges the file without its first chunk.
      {"no device error",
       {{"op", "scanWriteBuffer"}, {"buffer", kFileData}, {"call", 1}},
       3,
       "Invalid firmware part file (%s)!"},
      {"device error",
       {{"op", "scanWriteBuffer"}, {"buffer", kFileData}, {"call", 2}, {"deviceError", 4}},
       2,
       "Scanner file I/O error!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start({{"faults", {row.fault}}});
    // 150000 bytes need three chunks, so a transfer that stops at the second is told apart from
    // one that carries on.
    EnterPartsMode({{"parts", {{{"name", "big.qel"}, {"size", 150000}}}}});
    ASSERT_TRUE(Command(0x87));
    Forget();
    const std::string path = folder + "big.qel";
    EXPECT_EQ(SendFile(engine(), id, work.data(), path, nullptr), 0);
    EXPECT_EQ(WriteLengths(kFileData).size(), row.writes);
    std::string text = row.text;
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    EXPECT_EQ(engine().messageText, text);
  }
}

TEST_F(TransferTest, FileThatCannotBeOpenedIsNotFound) {
  Start();
  EnterPartsMode();
  // The second path is a folder, which Linux lets a program open for reading; it must be refused
  // just as a missing file is.
  for (const std::string& path : {folder + "missing.qel", folder}) {
    EXPECT_EQ(SendFile(engine(), id, work.data(), path, nullptr), 0);
    EXPECT_EQ(engine().messageText, "File not found (" + path + ")!");
  }
  EXPECT_TRUE(BufferCalls().empty());
}

TEST_F(TransferTest, CancelBetweenChunks) {
  Start();
  EnterPartsMode();
  ASSERT_TRUE(Command(0x87));
  Forget();
  // The first progress message follows the first chunk, so the cancel falls between the two chunks
  // of main.qel. The file is then neither completed nor confirmed by a status read.
  window.On(UM_PROGRESS, [this](const RecordedMessage&) {
    engine().cancelEvent.Set();
    return 0;
  });
  int32_t cancelled = 0;
  EXPECT_EQ(SendFile(engine(), id, work.data(), folder + "main.qel", &cancelled), 1);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(WriteLengths(kFileData).size(), 1u);
  EXPECT_EQ(Reads(kStatus), 0);
}

TEST_F(TransferTest, PartFilesGoInTheirOrder) {
  Start();
  EnterPartsMode();
  // The reverse of the order in the package test, so the list decides and not the package.
  engine().fwPartFiles[0] = folder + "scan.qel";
  engine().fwPartFiles[1] = folder + "main.qel";
  engine().fwPartCount = 2;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
  EXPECT_EQ(WriteSequence(), (std::vector<int>{0x87, kFileData}));
  EXPECT_EQ(Received(), json({"scan.qel ok (40960 bytes in 1 chunks)",
                              "main.qel ok (98304 bytes in 2 chunks)"}));
  EXPECT_EQ(window.Values(UM_ENABLE_CANCEL), std::vector<WParam>{1});
  EXPECT_EQ(engine().transferFileCount, 2);

  Forget();
  // The file names stay in the array; the count alone decides, and the transfer still succeeds
  // after sending just 0x87.
  engine().fwPartCount = 0;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 1);
  EXPECT_EQ(WriteSequence(), std::vector<int>{0x87});

  engine().fwPartFiles[0] = folder + "gone.qel";
  engine().fwPartCount = 1;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 0);
  EXPECT_EQ(engine().messageText, "File not found (" + folder + "gone.qel)!");
}

TEST_F(TransferTest, FlashImagesAreInstalledPartByPart) {
  Start();
  EnterPartsMode();
  engine().flashImageMode = 1;
  engine().fwPartFiles[0] = folder + "flash-012500.qel";
  engine().fwPartFiles[1] = folder + "main.qel";
  engine().fwPartCount = 2;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
  // Each part is followed by 0x82. Before the second part the scanner is led back through 0x80,
  // 0x86 and 0x87, the same commands the set-up and the first part used.
  EXPECT_EQ(WriteSequence(),
            (std::vector<int>{0x87, kFileData, 0x82, 0x80, 0x86, 0x87, kFileData, 0x82}));
  // Installing switches cancelling off, and the transfer does not switch it on again.
  EXPECT_EQ(window.Values(UM_ENABLE_CANCEL), (std::vector<WParam>{1, 0, 0}));
}

TEST_F(TransferTest, RejectedCommandGivesTheFwError) {
  struct Row {
    int bufferId;
    int call;  // counted from the start of the scanner, set-up included
  };
  // 0x87 before the first part, then 0x80, 0x86 and 0x87 before the second.
  const Row rows[] = {{0x87, 1}, {0x80, 2}, {0x86, 2}, {0x87, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bufferId);
    // The code carries the buffer id, so the message shows which command was refused: 0x87 gives
    // "FW Error (2C87)!".
    Start({{"faults",
            {{{"op", "scanWriteBuffer"},
              {"buffer", row.bufferId},
              {"call", row.call},
              {"asc", 0x2C00 + row.bufferId}}}}});
    EnterPartsMode();
    engine().flashImageMode = 1;
    engine().fwPartFiles[0] = folder + "flash-012500.qel";
    engine().fwPartFiles[1] = folder + "main.qel";
    engine().fwPartCount = 2;
    EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 0);
    char text[32];
    std::snprintf(text, sizeof text, "FW Error (%04X)!", 0x2C00 + row.bufferId);
    EXPECT_EQ(engine().messageText, text);
  }
}

}  // namespace
}  // namespace pellamar
