// The scanner's judgement of package descriptions and of the part and data files it receives.
#include <gtest/gtest.h>

#include "sim/sim_codes.h"
#include "sim_driver.h"

namespace pellamar::simtest {
namespace {

// Drives a simulated scanner through an update: a package description goes in, the status record
// brings back a verdict, download mode is entered, and the parts asked for by name arrive as
// chunks on buffer 0x85. A refused package cannot enter download mode, and chunks or name requests
// outside it are rejected. Reading the status is a step of the protocol and not a plain query: it
// can end an open part or close a data file. SimPartTransfer brings a fresh scanner into download
// mode for each case, with the config built here as its default.
nlohmann::json FastScanner(const std::string& name) {
  nlohmann::json s = SimFixture::NetworkScanner(name, "10.0.0.5", "fast");  // no restart for download mode
  s["installSecondsPerPart"] = 0;
  return s;
}

TEST(SimPackageVerdict, StatusRecordCarriesTheVerdict) {
  struct Row {
    const char* what;
    nlohmann::json firmware;  // the scanner's
    nlohmann::json layout;      // the package's
    // In the status record these are bytes 0, 11, 22, 10 and 13, not consecutive bytes in this
    // order.
    uint8_t error, verdict, partsAsked, test, factoryReset;
    std::string packageSuffix;
  };
  // The verdict follows from comparing builds (12000 against 12500 gives 1, equal gives 0, 13000
  // gives 2), but the firmware's condition outranks the comparison: the incomplete row has equal
  // builds and still gives 3. Error and verdict are independent, so the rows refused with 5 and 14
  // keep verdict 1 and two parts asked. A test build of the same number gives verdict 1 yet asks
  // for nothing.
  const Row rows[] = {
      {"older", {{"build", 12000}}, {{"build", 12500}}, 0, 1, 2, 0, 0, ""},
      {"same", {{"build", 12500}}, {{"build", 12500}}, 0, 0, 0, 0, 0, ""},
      {"newer", {{"build", 13000}}, {{"build", 12500}}, 0, 2, 2, 0, 0, ""},
      {"incomplete", {{"build", 12500}, {"condition", "incomplete"}}, {{"build", 12500}}, 0, 3, 2, 0, 0, ""},
      {"invalid", {{"build", 12000}, {"condition", "invalid"}}, {{"build", 12500}}, 0, 4, 2, 0, 0, ""},
      {"same number, test build", {{"build", 12500}}, {{"build", 12500}, {"test", true}, {"suffix", "rc1"}},
       0, 1, 0, 1, 0, "rc1"},
      {"factory reset", {{"build", 12000}}, {{"build", 12500}, {"factoryReset", true}}, 0, 1, 2, 0, 1, ""},
      {"other hardware", {{"build", 12000}}, {{"build", 12500}, {"hardware", {"SUF", "SUDB"}}}, 5, 1, 2, 0, 0, ""},
      {"hardware with variant", {{"build", 12000}}, {{"build", 12500}, {"hardware", {"SUDA"}}}, 0, 1, 2, 0, 0, ""},
      {"too old to update", {{"build", 12000}}, {{"build", 12500}, {"minBuild", 12100}}, 14, 1, 2, 0, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    nlohmann::json s = FastScanner("v");
    s["firmware"] = row.firmware;
    // The installed parts get the firmware's own build, so how many are asked for follows from the
    // row: at 12500 against a 12500 package none are, unless the firmware is incomplete.
    s["parts"] = {{{"name", "main.qel"}, {"build", row.firmware["build"]}},
                  {{"name", "scan.qel"}, {"build", row.firmware["build"]}}};
    SimFixture sim(SimFixture::Config({s}));
    Driver d;
    const int32_t id = d.OpenFirst();
    const Status st = d.Describe(id, sim.WritePackage("p", row.layout));
    EXPECT_EQ(st[0], row.error);
    EXPECT_EQ(st[11], row.verdict);
    EXPECT_EQ(st[22], row.partsAsked);
    EXPECT_EQ(st[10], row.test);
    EXPECT_EQ(st[13], row.factoryReset);
    // Bytes 6 to 9 hold the package's build, which is 12500 in every row, and they are filled in
    // for a refused package too.
    EXPECT_EQ(Be32(&st[6]), 12500u);
    EXPECT_EQ(Text(&st[88], 40), row.packageSuffix);
    // A refused package cannot be downloaded.
    EXPECT_EQ(d.Command(id, 0x81, 1) == 0, row.error == 0);
  }
}

TEST(SimPackageVerdict, DescriptionInManyChunksWithLfOnlyAndOwnKeywords) {
  SimFixture sim(SimFixture::Config({FastScanner("k")}));
  const std::string folder =
      sim.WritePackage("p", {{"build", 12600}, {"lineEnd", "\n"}, {"suffix", "beta"},
                             {"extraLines", {"#BUILDNOTE=ignored", "#PARTS=not.qel", "#PART = extra.qel, scan.qel"}}});
  Driver d;
  const int32_t id = d.OpenFirst();
  ASSERT_EQ(d.Command(id, 0x80), 0);
  // Seven-byte chunks cut through keywords and values, so lines have to be put together across
  // writes.
  ASSERT_EQ(d.Send(id, 0x84, ReadFile(folder + "release.nfo"), 7), 0);
  const Status st = d.StatusOf(id);
  EXPECT_EQ(Be32(&st[6]), 0u) << "#BUILDNOTE is read as a build line, as the tool reads it";
  const auto info = sim.ScannerInfo("k");
  // The extra part line adds extra.qel and does not repeat scan.qel, which is already on the list.
  // The #PARTS line adds nothing, so the part keyword has to match whole, while spaces around the
  // equals sign and after the comma do no harm.
  EXPECT_EQ(info["requested"], (std::vector<std::string>{"main.qel", "scan.qel", "extra.qel"}));
  EXPECT_EQ(info["package"]["suffix"], "beta");
  // This line is 13 bytes long and cannot fit in one chunk of 7, so finding it whole shows that
  // the chunks were joined in order.
  EXPECT_NE(info["packageDescription"].get<std::string>().find("#BRANCH=main\n"), std::string::npos);
}

// Tests call SetUpScanner themselves instead of relying on SetUp, so that each can pass its own
// config and loops can start over for every row. The driver d outlives those restarts, which is
// why the loops call closeLib before the next round.
class SimPartTransfer : public testing::Test {
 protected:
  // A scanner in download mode for the default package.
  void SetUpScanner(nlohmann::json scanner = FastScanner("t")) {
    // Without this, make_unique would build the new fixture while the old one still exists, since
    // the assignment destroys the old one last.
    sim.reset();  // one fixture at a time
    sim = std::make_unique<SimFixture>(SimFixture::Config({scanner}));
    package = sim->WritePackage();
    id = d.OpenFirst();
    d.Describe(id, package);
    // A failed ASSERT returns from this method and not from the calling test, which then goes on
    // and fails at its own checks.
    ASSERT_EQ(d.Command(id, 0x81, 1), 0);
  }

  // Members are destroyed in reverse order, so the driver goes before the fixture it works on.
  std::unique_ptr<SimFixture> sim;
  std::string package;
  Driver d;
  int32_t id = -1;
};

TEST_F(SimPartTransfer, BadPartsAreRefusedWithErrorSevenAndAskedForAgain) {
  struct Row {
    const char* what;
    nlohmann::json part;  // written as the requested main.qel
  };
  const Row rows[] = {
      {"checksum", {{"name", "main.qel"}, {"corrupt", "crc"}}},
      {"size", {{"name", "main.qel"}, {"corrupt", "size"}}},
      {"header", {{"name", "main.qel"}, {"corrupt", "header"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUpScanner();
    // Writes a damaged main.qel without a description. The scanner keeps the good package
    // described in SetUpScanner, asks for main.qel by name and is then handed this file.
    sim->WritePackage("bad", {{"description", false}, {"parts", {row.part}}});
    ASSERT_EQ(d.NextName(id), "main.qel");
    ASSERT_EQ(d.Send(id, 0x85, ReadFile(sim->folder() + "/bad/main.qel")), 0);
    Status st;
    // The status call itself succeeds; the refusal is found in byte 0 of the record.
    ASSERT_EQ(d.ReadStatus(id, st), 0);
    EXPECT_EQ(st[0], qelsim::kErrInvalidPart);
    EXPECT_EQ(d.NextName(id), "main.qel");
    d.api.closeLib();
  }
}

TEST_F(SimPartTransfer, AnotherPartThanTheOneRequestedIsRefused) {
  SetUpScanner();
  ASSERT_EQ(d.NextName(id), "main.qel");
  // scan.qel is a good part of the same package, so what gets it refused here is that main.qel was
  // asked for.
  ASSERT_EQ(d.Send(id, 0x85, ReadFile(package + "scan.qel")), 0);
  EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrInvalidPart);
  EXPECT_EQ(d.NextName(id), "main.qel");
}

TEST_F(SimPartTransfer, ChunkBoundariesAnywhereStillFindHeaderAndFlashMarker) {
  // Chunks of 13 bytes split the header line and the 13-byte marker at every phase.
  for (size_t chunk : {size_t{65534}, size_t{13}, size_t{5}}) {
    SCOPED_TRACE(chunk);
    SetUpScanner();
    // After this command the scanner takes a part file without a name request, so NextName is not
    // called.
    ASSERT_EQ(d.Command(id, 0x87), 0);
    // With chunks of 5 bytes the 13-byte marker is spread over at least three writes, so the
    // search has to carry a partial match from one chunk to the next.
    ASSERT_EQ(d.Send(id, 0x85, ReadFile(package + "flash-012500.qel"), chunk), 0);
    EXPECT_EQ(d.StatusOf(id)[0], 0);
    const auto received = sim->ScannerInfo("t")["received"];
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].get<std::string>().find("flash image SUDA"), std::string::npos) << received;
    d.api.closeLib();
  }
}

TEST_F(SimPartTransfer, RequestedNamesCarryTheConfiguredFolderPart) {
  nlohmann::json s = FastScanner("t");
  s["namePrefix"] = "fw\\";
  SetUpScanner(s);
  EXPECT_EQ(d.NextName(id), "fw\\main.qel");
  // The file is accepted although the name asked for has the folder in front, so the prefix
  // belongs to the request and not to the identity of the part.
  ASSERT_EQ(d.Send(id, 0x85, ReadFile(package + "main.qel")), 0);
  EXPECT_EQ(d.StatusOf(id)[0], 0);
  EXPECT_EQ(d.NextName(id), "fw\\scan.qel");
}

TEST_F(SimPartTransfer, PartEndsWhenItsDeclaredSizeHasArrived) {
  SetUpScanner();
  ASSERT_EQ(d.NextName(id), "main.qel");
  // 98304 bytes go out as 40000, 40000 and 18304, which makes the 3 chunks in the record below.
  ASSERT_EQ(d.Send(id, 0x85, ReadFile(package + "main.qel"), 40000), 0);
  EXPECT_EQ(sim->ScannerInfo("t")["received"], nlohmann::json({"main.qel ok (98304 bytes in 3 chunks)"}))
      << "judged without waiting for the status read";
  EXPECT_EQ(d.StatusOf(id)[0], 0);

  // One byte more than declared, in the chunk that completes the part.
  ASSERT_EQ(d.NextName(id), "scan.qel");
  std::vector<uint8_t> longer = ReadFile(package + "scan.qel");
  // The declared size stays as it was, so the part is complete one byte before the chunk ends. The
  // excess must count against it instead of being dropped.
  longer.push_back('x');
  ASSERT_EQ(d.Send(id, 0x85, longer), 0);
  EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrInvalidPart);
  EXPECT_EQ(d.NextName(id), "scan.qel");
}

// The tool reads the status after a refused chunk and goes on with the next chunk when it shows no
// device error; that read must not end the part.
TEST_F(SimPartTransfer, StatusReadAfterARefusedChunkOnlyReports) {
  struct Row {
    const char* what;
    nlohmann::json fault;   // on the second chunk of main.qel
    uint8_t errorAfterRefusal;
    bool resendRefused;     // sends the refused chunk again before the rest
    uint8_t errorAtEnd;     // after the last chunk (when the first read showed no error)
  };
  // The fault hits the second write to buffer 0x85 and no other, so a chunk sent again passes as
  // the third.
  const nlohmann::json refused = {{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 2}};
  nlohmann::json refusedWith7 = refused;
  refusedWith7["deviceError"] = 7;
  // In the last row the loop stops after the first status read, so its last two columns play no
  // part.
  const Row rows[] = {
      {"without a device error, refused chunk sent again", refused, 0, true, 0},
      {"without a device error, refused chunk skipped", refused, 0, false, qelsim::kErrInvalidPart},
      {"with device error 7", refusedWith7, qelsim::kErrInvalidPart, true, 0},
  };
  constexpr size_t kChunk = 40000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    nlohmann::json s = FastScanner("t");
    s["faults"] = {row.fault};
    SetUpScanner(s);
    const std::vector<uint8_t> part = ReadFile(package + "main.qel");
    // The writes below take two full chunks straight from part.data(), so the part must be longer
    // than 80000 bytes, with a rest left for the final send.
    ASSERT_GT(part.size(), 2 * kChunk);
    ASSERT_EQ(d.NextName(id), "main.qel");
    // Written through the raw call instead of Send, so that the result of each chunk can be
    // checked on its own.
    ASSERT_EQ(d.api.write(id, part.data(), 1, 0x85, 0, kChunk), 0);
    ASSERT_EQ(d.api.write(id, part.data() + kChunk, 1, 0x85, 0, kChunk), qelsim::kRejected);
    EXPECT_EQ(d.StatusOf(id)[0], row.errorAfterRefusal);
    EXPECT_TRUE(sim->ScannerInfo("t")["received"].empty()) << "the part is still open";
    if (row.errorAfterRefusal != 0) {
      // The continue skips the closeLib at the end of the loop, so this path needs its own.
      d.api.closeLib();
      continue;  // the tool stops here
    }
    // Sending again starts at 40000 and completes the 98304 bytes. Skipping starts at 80000, so
    // 40000 + 18304 = 58304 bytes arrive and the part is refused for its size when the status is
    // read.
    const size_t from = row.resendRefused ? kChunk : 2 * kChunk;
    ASSERT_EQ(d.Send(id, 0x85, std::vector<uint8_t>(part.begin() + static_cast<std::ptrdiff_t>(from), part.end()),
                     kChunk),
              0);
    EXPECT_EQ(d.StatusOf(id)[0], row.errorAtEnd);
    const auto received = sim->ScannerInfo("t")["received"];
    ASSERT_EQ(received.size(), 1u);
    if (row.errorAtEnd == 0) {
      // The refused write is not counted: three accepted chunks, although four were sent.
      EXPECT_EQ(received[0], "main.qel ok (98304 bytes in 3 chunks)");
      EXPECT_EQ(d.NextName(id), "scan.qel");
    } else {
      EXPECT_NE(received[0].get<std::string>().find("main.qel refused: size"), std::string::npos) << received;
      EXPECT_EQ(d.NextName(id), "main.qel");
    }
    d.api.closeLib();
  }
}

// A host that reads the status again without sending more (a refused last chunk) ends the part as
// it stands: short of its size, it is refused, and never taken for received.
TEST_F(SimPartTransfer, SecondStatusReadAfterARefusedChunkEndsThePart) {
  nlohmann::json s = FastScanner("t");
  // With the second write refused, 40000 of the 98304 bytes have arrived when the status is read.
  s["faults"] = {{{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 2}}};
  SetUpScanner(s);
  const std::vector<uint8_t> part = ReadFile(package + "main.qel");
  constexpr size_t kChunk = 40000;
  ASSERT_EQ(d.NextName(id), "main.qel");
  ASSERT_EQ(d.api.write(id, part.data(), 1, 0x85, 0, kChunk), 0);
  ASSERT_EQ(d.api.write(id, part.data() + kChunk, 1, 0x85, 0, kChunk), qelsim::kRejected);
  EXPECT_EQ(d.StatusOf(id)[0], 0) << "the read after the refusal only reports";
  // The refusal excuses a single status read. This second one, with no chunk in between, ends the
  // part.
  EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrInvalidPart);
  const auto received = sim->ScannerInfo("t")["received"];
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received[0].get<std::string>().find("main.qel refused: size"), std::string::npos)
      << received;
  EXPECT_EQ(d.NextName(id), "main.qel") << "asked for again";
}

TEST_F(SimPartTransfer, RequestAnsweredWithNothingEndsWithErrorSevenAtTheStatusRead) {
  SetUpScanner();
  ASSERT_EQ(d.NextName(id), "main.qel");
  // No chunk was sent and none was refused, so this first read already ends the request.
  EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrInvalidPart);
  EXPECT_EQ(sim->ScannerInfo("t")["received"], nlohmann::json({"main.qel refused: nothing received"}));
  // Unlike a damaged or short part, one that was not answered at all is not asked for again; the
  // scanner moves on down its list.
  EXPECT_EQ(d.NextName(id), "scan.qel") << "the request is over";
  ASSERT_EQ(d.Send(id, 0x85, ReadFile(package + "scan.qel")), 0);
  EXPECT_EQ(d.StatusOf(id)[0], 0);
  // The list ends here although main.qel was not received.
  EXPECT_EQ(d.NextName(id), "_NO_MORE_FILES_");

  // A new package description starts the flow over.
  d.Describe(id, package);
  EXPECT_EQ(d.NextName(id), "main.qel");
}

TEST_F(SimPartTransfer, RefusedFirstChunkIsNotAPartAnsweredWithNothing) {
  nlohmann::json s = FastScanner("t");
  s["faults"] = {{{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 1}}};
  SetUpScanner(s);
  ASSERT_EQ(d.NextName(id), "main.qel");
  const std::vector<uint8_t> part = ReadFile(package + "main.qel");
  ASSERT_EQ(d.Send(id, 0x85, part), qelsim::kRejected);
  // No byte has arrived here either, but a refused chunk shows that the host did answer. Without
  // that distinction this read would end the request with error 7.
  EXPECT_EQ(d.StatusOf(id)[0], 0);
  ASSERT_EQ(d.Send(id, 0x85, part), 0);
  EXPECT_EQ(d.StatusOf(id)[0], 0);
  EXPECT_EQ(d.NextName(id), "scan.qel");
}

// The only chunk of a part refused, and the host done with it: the part is missing, not taken,
// whether the scanner asked for it by name or takes single part files.
TEST_F(SimPartTransfer, OnlyChunkRefusedLeavesNothingReceived) {
  for (const bool byName : {true, false}) {
    SCOPED_TRACE(byName ? "requested part" : "single part file");
    nlohmann::json s = FastScanner("t");
    s["faults"] = {{{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 1}}};
    SetUpScanner(s);
    if (byName) {
      ASSERT_EQ(d.NextName(id), "main.qel");
    } else {
      // Switches from named requests to single part files, so no name is asked for and the record
      // below says "part file" instead of a name.
      ASSERT_EQ(d.Command(id, 0x86), 0);
      ASSERT_EQ(d.Command(id, 0x87), 0);
    }
    ASSERT_EQ(d.Send(id, 0x85, ReadFile(package + "main.qel")), qelsim::kRejected);
    EXPECT_EQ(d.StatusOf(id)[0], 0) << "the read after the refusal only reports";
    EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrInvalidPart);
    EXPECT_EQ(sim->ScannerInfo("t")["received"],
              nlohmann::json({byName ? "main.qel refused: nothing received"
                                     : "part file refused: nothing received"}));
    d.api.closeLib();
  }
}

TEST(SimPartTransferOutsideDownloadMode, ChunksAndNameRequestsAreRefusedWithErrorTen) {
  SimFixture sim(SimFixture::Config({FastScanner("o")}));
  const std::string package = sim.WritePackage();
  Driver d;
  const int32_t id = d.OpenFirst();
  // Filler bytes will do, because the refusal is about the state of the scanner and not about the
  // content.
  const std::vector<uint8_t> chunk(100, 0x55);
  EXPECT_EQ(d.api.write(id, chunk.data(), 1, 0x85, 0, 100), qelsim::kRejected);
  EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscSequenceError);
  // A refusal for the wrong state leaves its error in the status record, while the injected faults
  // above leave byte 0 at zero unless they set a device error.
  EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrNotInDownloadMode);
  uint8_t name[128];
  EXPECT_EQ(d.api.readBuffer(id, name, 1, 0x81, 0, 128), qelsim::kRejected);
  EXPECT_EQ(d.Command(id, 0x82), qelsim::kRejected);
  EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrNotInDownloadMode);
}

TEST(SimDataFiles, NameThenContentThenStatusRead) {
  SimFixture sim(SimFixture::Config({FastScanner("dfile")}));
  Driver d;
  const int32_t id = d.OpenFirst();
  ASSERT_EQ(d.Command(id, 0x80), 0);
  const std::string name = "calib.dat";
  // Name and content share buffer 0x88. The first write names the file, the following ones are its
  // content, and the status read closes it. Without that read the next name would be taken as more
  // content.
  ASSERT_EQ(d.Send(id, 0x88, std::vector<uint8_t>(name.begin(), name.end())), 0);
  ASSERT_EQ(d.Send(id, 0x88, std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 4), 0);
  EXPECT_EQ(d.StatusOf(id)[0], 0);
  const std::string empty = "empty.dat";
  ASSERT_EQ(d.Send(id, 0x88, std::vector<uint8_t>(empty.begin(), empty.end())), 0);
  // A name followed directly by the status read gives a file of size 0 and no error, unlike a
  // requested part that gets no data.
  EXPECT_EQ(d.StatusOf(id)[0], 0);
  const auto files = sim.ScannerInfo("dfile")["dataFiles"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["name"], "calib.dat");
  EXPECT_EQ(files[0]["size"], 9);
  // The nine bytes went out as 4, 4 and 1. The checksum depends on their order, so a lost or
  // swapped chunk would show here.
  EXPECT_EQ(files[0]["crc32"], 0xCBF43926u) << "CRC-32 of \"123456789\"";
  EXPECT_EQ(files[1]["name"], "empty.dat");
  EXPECT_EQ(files[1]["size"], 0);
}

}  // namespace
}  // namespace pellamar::simtest
