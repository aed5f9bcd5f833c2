/*
 * Exercises the sending of firmware part files to a simulated scanner in download mode. In package
 * mode the scanner names the next file it wants and SendPackageParts answers until the end marker;
 * in parts mode SendFwPartFiles follows the list held in the engine; SendFile cuts one file into
 * chunks and confirms it with a status read. Tests start a scanner, enter a mode, run a transfer
 * and compare its result with the recorded buffer calls, window messages and messageText. A
 * cancelled transfer returns 1 like a successful one, so the cancelled flag is what tells them
 * apart, while a failure returns 0.
 */
#include "download/file_transfer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/scanner_session_fixture.h"

namespace pellamar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Buffer ids mean different things by direction: a read of 0x81 fetches the name of the next
// wanted part, whereas a write of 0x81 is the switch to download mode. Likewise 0x80 is a status
// record when read and a session command when written.
constexpr int kNameRequest = 0x81;
constexpr int kStatus = 0x80;
constexpr int kFileData = 0x85;

// A scanner in an update session, switched into download mode by EnterPackageMode or
// EnterPartsMode.
class TransferTest : public ScannerSessionTest {
 protected:
  // One entry per file the scanner has judged, in order of arrival, with its verdict, byte count
  // and chunk count.
  json Received() { return Info()["received"]; }

  // A part file the scanner accepts whose whole length (header line included) is `total`.
  std::string PartOfLength(uint64_t total) {
    // Both calls write the same package, so the probe file is replaced by the final one.
    const auto write = [&](uint64_t content) {
      return sim->WritePackage("exact", {{"parts", {{{"name", "exact.qel"}, {"size", content}}}}}) +
             "exact.qel";
    };
    // The header length is measured on a probe with 60000 bytes of content and then subtracted
    // from the wanted total. This holds while the header keeps its length for the second size,
    // which the check on the final file confirms. The total must not be smaller than the header,
    // or the unsigned subtraction wraps.
    const uint64_t header = fs::file_size(write(60000)) - 60000;
    const std::string path = write(total - header);
    EXPECT_EQ(fs::file_size(path), total);
    return path;
  }
};

TEST_F(TransferTest, PackageAnswersEveryRequestWithItsPart) {
  Start();
  EnterPackageMode();
  int32_t cancelled = 0;
  EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), &cancelled), 1) << engine().messageText;
  EXPECT_EQ(cancelled, 0);
  // 98304 bytes exceed one chunk of 65534, so main.qel needs a second one of 32770; scan.qel fits
  // in one.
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
  // The scanner's first answer is already the end marker, so a single name request and no file
  // data is the whole transfer.
  EnterPackageMode({{"build", 12000}});  // the parts the scanner already has
  EXPECT_EQ(SendPackageParts(engine(), id, 0, work.data(), nullptr), 1) << engine().messageText;
  EXPECT_EQ(Reads(kNameRequest), 1);
  EXPECT_TRUE(WriteLengths(kFileData).empty());
}

TEST_F(TransferTest, RequestedNameCountsByItsLastComponent) {
  // Backslash and slash both count as separators, and drive letters or parent steps before the
  // last one are dropped, so each prefix still leads to main.qel in the package folder.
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
  // "." and ".." name directories that do exist, so mere existence must not count as found. "sub/"
  // has an empty last component, which leaves the folder itself in the message. "../outside.qel"
  // is reduced to outside.qel and looked up inside the package folder.
  const Row rows[] = {
      {"..", ".."}, {".", "."}, {"sub/", ""}, {"fw\\..", ".."}, {"../outside.qel", "outside.qel"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    Start();
    // A part file that exists only beside the package folder, not in it.
    sim->WritePackage(".", {{"parts", {{{"name", "outside.qel"}}}}, {"description", false}});
    // With no regular parts, the raw #PART line makes the scanner request exactly the name under
    // test.
    EnterPackageMode(
        {{"parts", json::array()}, {"extraLines", {std::string("#PART=") + row.requested}}});
    // Without this check the last row could pass merely because the outside file was never
    // written.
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
  // Removed after the mode switch, so the scanner still asks for a file that has gone from the
  // folder.
  fs::remove(engine().packageFolder + "main.qel");
  EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), nullptr), 0);
  EXPECT_EQ(engine().messageText, "File not found (" + engine().packageFolder + "main.qel)!");
}

TEST_F(TransferTest, CancelBeforeTheTransferSendsNothing) {
  Start();
  EnterPackageMode();
  engine().cancelEvent.Set();
  int32_t cancelled = 0;
  EXPECT_EQ(SendPackageParts(engine(), id, 2, work.data(), &cancelled), 1);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(Reads(kNameRequest), 0);

  engine().fwPartCount = 1;
  engine().fwPartFiles[0] = engine().packageFolder + "main.qel";
  // Set again so that the second check does not depend on whether the first transfer left the
  // event set.
  engine().cancelEvent.Set();
  cancelled = 0;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), &cancelled), 1);
  EXPECT_EQ(cancelled, 1);
  // Not even the 0x87 command that opens a parts transfer has gone out.
  EXPECT_TRUE(BufferCalls().empty());
}

TEST_F(TransferTest, FileGoesInChunksOfAtMost65534Bytes) {
  struct Row {
    uint64_t size;
    std::vector<int> chunks;
    std::vector<WParam> percents;
  };
  // Percentages are rounded down: after 65534 of 65535 bytes the bar shows 99, and 100 comes with
  // the last byte. The closing 0 resets the bar, and it is the sole value for an empty file, which
  // has no chunk to report.
  const Row rows[] = {
      {0, {}, {0}},
      {65534, {65534}, {100, 0}},
      {65535, {65534, 1}, {99, 100, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    Start();
    EnterPartsMode({{"parts", json::array()}});
    // SendFile does not send 0x87 itself; SendFwPartFiles does so before its files, and a direct
    // call has to do it by hand.
    ASSERT_TRUE(Command(0x87));
    // The empty file is created directly, since PartOfLength cannot go below the length of the
    // header.
    const std::string path = row.size == 0 ? sim->folder() + "/empty.qel" : PartOfLength(row.size);
    if (row.size == 0) std::ofstream{path};
    // Drops the records of the set-up, so the counts below cover SendFile alone.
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
    // 150000 bytes of content take three chunks: two full ones make 131068, and the rest goes in
    // the third. A device error on the second must therefore leave the third unsent.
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
  // The second path is an existing directory, which is reported like a missing file. Both fail
  // before anything is sent.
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
  // The request arrives with the first progress report, while main.qel still has a second chunk to
  // go. The transfer stops there and skips the confirming status read, as the file is incomplete.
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
  // The reverse of the order in which the package mode asks for them, which shows that the list
  // decides here.
  engine().fwPartFiles[0] = folder + "scan.qel";
  engine().fwPartFiles[1] = folder + "main.qel";
  engine().fwPartCount = 2;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
  // Repeated writes to one buffer appear once in the sequence: three chunks of two files give a
  // single 0x85, and one 0x87 serves both files.
  EXPECT_EQ(WriteSequence(), (std::vector<int>{0x87, kFileData}));
  EXPECT_EQ(Received(), json({"scan.qel ok (40960 bytes in 1 chunks)",
                              "main.qel ok (98304 bytes in 2 chunks)"}));
  EXPECT_EQ(window.Values(UM_ENABLE_CANCEL), std::vector<WParam>{1});
  EXPECT_EQ(engine().transferFileCount, 2);

  Forget();
  // An empty list is a success, yet 0x87 is still sent.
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
  engine().job = JobKind::kFlashImage;
  engine().flashImageMode = 1;
  engine().fwPartFiles[0] = folder + "flash-012500.qel";
  engine().fwPartFiles[1] = folder + "main.qel";
  engine().fwPartCount = 2;
  EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
  // Each part is followed by its own install command 0x82. Before the next part the session
  // (0x80), parts mode (0x86) and the transfer (0x87) have to be opened again.
  EXPECT_EQ(WriteSequence(),
            (std::vector<int>{0x87, kFileData, 0x82, 0x80, 0x86, 0x87, kFileData, 0x82}));
  // Installing switches cancelling off, and the transfer does not switch it on again.
  EXPECT_EQ(window.Values(UM_ENABLE_CANCEL), (std::vector<WParam>{1, 0, 0}));
}

TEST_F(TransferTest, RejectedCommandGivesTheFwError) {
  struct Row {
    int bufferId;
    int call;  // counted from the start of the scanner, set-up included
    const char* text;
  };
  // 0x87 before the first part, then 0x80, 0x86 and 0x87 before the second.
  const Row rows[] = {{0x87, 1, "FW Error (2C87)!"},
                      {0x80, 2, "FW Error (2C80)!"},
                      {0x86, 2, "FW Error (2C86)!"},
                      {0x87, 2, "FW Error (2C87)!"}};
  // The set-up has already sent one 0x80 and one 0x86, so call 2 is the one between the parts;
  // 0x87 is first sent by the transfer itself. The sense code is built from the id, for example
  // 0x2C00 + 0x87 = 0x2C87, so the text shows which command failed.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bufferId);
    Start({{"faults",
            {{{"op", "scanWriteBuffer"},
              {"buffer", row.bufferId},
              {"call", row.call},
              {"asc", 0x2C00 + row.bufferId}}}}});
    EnterPartsMode();
    engine().job = JobKind::kFlashImage;
    engine().flashImageMode = 1;
    engine().fwPartFiles[0] = folder + "flash-012500.qel";
    engine().fwPartFiles[1] = folder + "main.qel";
    engine().fwPartCount = 2;
    EXPECT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 0);
    EXPECT_EQ(engine().messageText, row.text);
  }
}

// A scanner that keeps asking for a part that sends no chunk (so nothing inside the transfer polls)
// can still be cancelled: the request is polled before every part the scanner asks for.
TEST_F(TransferTest, ScannerThatKeepsAskingCanBeCancelled) {
  FaultyScanLibrary lib(ScanLibraryBinding::Instance());
  scanLibrary = &lib;
  Start();
  EnterPackageMode();
  // With no content there is no chunk, and so no poll between chunks that could notice the cancel.
  std::ofstream(engine().packageFolder + "empty.qel", std::ios::trunc).close();
  const auto name = [](const std::string& text) {
    std::vector<uint8_t> record(128, 0);
    std::copy(text.begin(), text.end(), record.begin());
    return record;
  };
  // Every request names the empty part and every status is good; after 20 requests the scanner
  // gives up, so a transfer that never polls ends instead of hanging the test.
  lib.Replace("scanReadBuffer", kNameRequest, name("empty.qel"), 1, 20);
  // The last two arguments are the first read to replace and the number of reads, with 0 for no
  // end: reads 1 to 20 name the empty part, and read 21 onwards ends the transfer.
  lib.Replace("scanReadBuffer", kNameRequest, name("_NO_MORE_FILES_"), 21, 0);
  lib.Replace("scanReadBuffer", kStatus, std::vector<uint8_t>(128, 0), 1, 0);
  window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage&) {
    if (window.Count(UM_SHOW_MESSAGE) == 3) engine().cancelEvent.Set();
    return 0;
  });

  int32_t cancelled = 0;
  // The part count of 1 does not limit the loop: the scanner's requests do, and three are answered
  // here before the cancel takes effect.
  EXPECT_EQ(SendPackageParts(engine(), id, 1, work.data(), &cancelled), 1);
  EXPECT_EQ(cancelled, 1);
  const std::vector<ScanCall> calls = lib.Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const ScanCall& c) {
                            // Status reads use the same operation, so the buffer id has to match
                            // as well.
                            return c.op == "scanReadBuffer" && c.selector == kNameRequest;
                          }),
            3);  // the third part's message asked to cancel; no fourth request
}

}  // namespace
}  // namespace pellamar
