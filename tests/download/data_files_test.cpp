/*
 * Runs SendDataFiles against a simulated scanner and checks what went over the wire, what the
 * scanner then holds, and what the user was shown. Each test opens a session with Start, writes
 * files into the simulator's folder, enters their paths in the engine and makes the call. Expected
 * exchanges read as direction, buffer in hex and, for writes, byte count: "W88:7" is a 7-byte
 * write to buffer 0x88, "R80" a status read.
 */
#include "download/data_files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/scanner_session_fixture.h"

namespace pellamar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Same buffer as the "W88" entries in the expected exchanges; the fault rows use it to hit only
// these writes.
constexpr int kDataFile = 0x88;

// An open scanner in an update session, and data files written beside the simulator's files.
class DataFilesTest : public ScannerSessionTest {
 protected:
  std::string WriteFile(const std::string& name, size_t size) {
    const std::string path = sim->folder() + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Size 0 still creates an empty file.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path;
  }

  void Choose(const std::vector<std::string>& paths) {
    for (size_t i = 0; i < paths.size(); ++i) engine().dataFiles[i] = paths[i];
    // Entries past the new count keep their earlier paths.
    engine().dataFileCount = static_cast<int32_t>(paths.size());
  }

  json DataFilesOnScanner() { return Info()["dataFiles"]; }
  std::vector<std::pair<WParam, LParam>> Progress() {
    std::vector<std::pair<WParam, LParam>> values;
    for (const RecordedMessage& m : window.Messages(UM_PROGRESS))
      values.emplace_back(m.wparam, m.lparam);
    return values;
  }
};

TEST_F(DataFilesTest, EachFileIsNameContentAndStatusRead) {
  Start();
  const std::string first = WriteFile("cal.dat", 65535);
  const std::string second = WriteFile("empty.bin", 0);
  Choose({first, second});
  EXPECT_EQ(SendDataFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
  // 65535 bytes go out as 65534 + 1, one byte past a full chunk. The empty file has a name and a
  // status read but no content write.
  EXPECT_EQ(Exchanges(),
            (std::vector<std::string>{"W88:7", "W88:65534", "W88:1", "R80", "W88:9", "R80"}));
  const json files = DataFilesOnScanner();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["name"], "cal.dat");
  EXPECT_EQ(files[0]["size"], 65535);
  EXPECT_EQ(files[1]["name"], "empty.bin");
  EXPECT_EQ(files[1]["size"], 0);
  // Both bars move; a zero-length file only resets them.
  EXPECT_EQ(Progress(),
            (std::vector<std::pair<WParam, LParam>>{{99, 1}, {100, 1}, {0, 1}, {0, 1}}));
  EXPECT_EQ(window.Texts(),
            (std::vector<std::string>{"Downloading file: " + first, "Downloading file: " + second,
                                      "File download completed successfully."}));
  const auto shown = window.Messages(UM_SHOW_MESSAGE);
  EXPECT_EQ(shown.back().wparam, 1u);
  EXPECT_EQ(window.Count(UM_ENABLE_CANCEL), 0u);
}

TEST_F(DataFilesTest, NameIsTheLastPathComponentIn8BitText) {
  Start();
  fs::create_directories(sim->folder() + "/sub");
  // The accented letter takes two bytes in UTF-8, so the 9-byte name goes out as 8. Only "sub" is
  // created: where a backslash is an ordinary file name character, as on Linux, the second file
  // lies directly in the folder, yet its name is still cut at the backslash.
  Choose({WriteFile("sub/caf\xC3\xA9.dat", 3), WriteFile("dir\\table.bin", 3)});
  EXPECT_EQ(SendDataFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
  const json files = DataFilesOnScanner();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["name"], "caf\xC3\xA9.dat");  // sent as 8 bytes, read back as UTF-8
  EXPECT_EQ(files[1]["name"], "table.bin");
  EXPECT_EQ(Exchanges().front(), "W88:8");
}

TEST_F(DataFilesTest, Failures) {
  struct Row {
    const char* name;
    json fault;
    const char* text;  // %s = the file
    std::vector<std::string> exchanges;
  };
  // Call 1 on the buffer is the name, call 2 the content. A refused write ends the job without a
  // status read; the device error arrives in a status read that itself succeeds.
  const Row rows[] = {
      {"name rejected",
       {{"op", "scanWriteBuffer"}, {"buffer", kDataFile}, {"call", 1}},
       "Write Error!",
       {"W88:7"}},
      {"chunk rejected",
       {{"op", "scanWriteBuffer"}, {"buffer", kDataFile}, {"call", 2}},
       "Write Error!",
       {"W88:7", "W88:10"}},
      {"device error",
       {{"op", "scanReadBuffer"}, {"buffer", 0x80}, {"result", 0}, {"deviceError", 7}},
       "Invalid firmware part file (%s)!",
       {"W88:7", "W88:10", "R80"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start({{"faults", {row.fault}}});
    const std::string path = WriteFile("cal.dat", 10);
    // The second file must never start: no row expects an exchange for its name.
    Choose({path, WriteFile("next.dat", 10)});
    EXPECT_EQ(SendDataFiles(engine(), id, work.data(), nullptr), 0);
    std::string text = row.text;
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    EXPECT_EQ(engine().messageText, text);
    EXPECT_EQ(Exchanges(), row.exchanges);
  }

  Start();
  const std::string missing = sim->folder() + "/missing.dat";
  Choose({missing});
  EXPECT_EQ(SendDataFiles(engine(), id, work.data(), nullptr), 0);
  EXPECT_EQ(engine().messageText, "File not found (" + missing + ")!");
  // The missing file is noticed before its name is sent.
  EXPECT_TRUE(Exchanges().empty());
}

TEST_F(DataFilesTest, CancelBeforeAChunkStopsQuietly) {
  Start();
  Choose({WriteFile("cal.dat", 10), WriteFile("next.dat", 10)});
  engine().cancelEvent.Set();
  int32_t cancelled = 0;
  EXPECT_EQ(SendDataFiles(engine(), id, work.data(), &cancelled), 1);
  // The return value is 1 as for success, so only this flag tells a cancelled run apart.
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(Exchanges(), std::vector<std::string>{"W88:7"});
  EXPECT_EQ(window.Texts().back(), "Downloading file: " + engine().dataFiles[0]);
}

}  // namespace
}  // namespace pellamar
