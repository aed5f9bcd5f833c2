/*
 * Tests a reader that turns CR LF into LF while reading and takes the byte 0x1A as the end of the
 * text. Files are written into a folder made for the test, then read back through Read in chunks
 * or ReadLine in pieces, where 0 or false marks the end. Several sizes are chosen so that a line
 * end falls on the edge of a chunk or of the reader's buffer.
 */
#include "platform/text_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace pellamar {
namespace {

namespace fs = std::filesystem;

class TextFileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs of the suite (other build trees) apart.
    dir_ = fs::temp_directory_path() /
           ("pellamar_text_reader_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reuses one file name, so a later call replaces the earlier content. The temporary stream is
  // closed at the end of its statement, before the path is handed out, and binary mode keeps line
  // ends as given.
  std::string Write(const std::string& content) {
    std::string path = (dir_ / "file.txt").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The whole converted text, read in chunks of chunkSize.
  std::string ReadAll(const std::string& content, size_t chunkSize) {
    TextFileReader reader;
    // ASSERT_TRUE would not compile here, since it needs a function that returns void.
    EXPECT_TRUE(reader.Open(Write(content)));
    std::string all;
    std::vector<uint8_t> chunk(chunkSize);
    while (size_t n = reader.Read(chunk.data(), chunk.size())) {
      EXPECT_LE(n, chunkSize);
      all.append(chunk.begin(), chunk.begin() + n);
    }
    return all;
  }

  fs::path dir_;
};

TEST_F(TextFileReaderTest, ConvertsLineEndsAndStopsAtEndOfDataByte) {
  struct Row {
    std::string file;
    std::string text;
  };
  // Only a CR directly before an LF goes, so CR CR LF becomes CR LF. The literal is split before
  // "cd" because c and d would be read as further digits of the hex escape.
  const std::vector<Row> rows = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb"},
      {"lone\rcr\r", "lone\rcr\r"},
      {"\r\r\n", "\r\n"},
      {"ab\x1A" "cd\r\n", "ab"},
      {"\r\x1A" "x", "\r"},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
      {"", ""},
  };
  for (const Row& row : rows) {
    // With a chunk of 1 the reader has to look past a CR, beyond what was asked for, before it can
    // hand out one character.
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{65534}}) {
      EXPECT_EQ(ReadAll(row.file, chunk), row.text) << "chunk " << chunk << " file " << row.file;
    }
  }
}

TEST_F(TextFileReaderTest, CrLfAcrossTheInternalBufferEdgeIsOneLf) {
  // The reader buffers 64 KiB; put the CR as the last byte of the first fill.
  std::string file(65535, 'x');
  // The CR is byte 65536 of the file and the LF opens the second fill, so the pair is split
  // between them.
  file += "\r\nend";
  std::string text = ReadAll(file, 65534);
  EXPECT_EQ(text.size(), 65535u + 4u);
  EXPECT_EQ(text.substr(65535), "\nend");
}

TEST_F(TextFileReaderTest, ChunkHoldsAtMostTheSizeAskedForAfterConversion) {
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(Write("1\r\n2\r\n3\r\n")));
  uint8_t chunk[4] = {0, 0, 0, 0xEE};
  // The nine bytes of the file become the six characters "1\n2\n3\n". The limit counts converted
  // characters, so two reads of 3 are both full.
  ASSERT_EQ(reader.Read(chunk, 3), 3u);
  EXPECT_EQ(std::string(chunk, chunk + 3), "1\n2");
  EXPECT_EQ(chunk[3], 0xEE);  // nothing written behind the chunk
  ASSERT_EQ(reader.Read(chunk, 3), 3u);
  EXPECT_EQ(std::string(chunk, chunk + 3), "\n3\n");
  EXPECT_EQ(reader.Read(chunk, 3), 0u);
}

TEST_F(TextFileReaderTest, LongLinesComeInPiecesOfAtMost1023Characters) {
  std::string longLine(2500, 'a');
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(Write("short\r\n" + longLine + "\r\nlast")));
  std::vector<std::string> pieces;
  std::string line;
  while (reader.ReadLine(line)) pieces.push_back(line);
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0], "short\n");
  EXPECT_EQ(pieces[1], std::string(1023, 'a'));
  EXPECT_EQ(pieces[2], std::string(1023, 'a'));
  // 2500 = 1023 + 1023 + 454. The line end stays with the last piece, which is how a caller can
  // tell that the line is complete.
  EXPECT_EQ(pieces[3], std::string(454, 'a') + "\n");
  EXPECT_EQ(pieces[4], "last");
}

TEST_F(TextFileReaderTest, HugeFileWithoutLineEndsIsReadInBoundedPieces) {
  const size_t size = 5u * 1024 * 1024;
  {
    // The inner block closes the stream, so all data is written before the reader opens the file.
    std::ofstream out(dir_ / "huge.bin", std::ios::binary);
    std::string block(1 << 20, '\xAB');
    for (size_t i = 0; i < size / block.size(); ++i) out << block;
  }
  TextFileReader reader;
  ASSERT_TRUE(reader.Open((dir_ / "huge.bin").string()));
  std::string line;
  size_t total = 0;
  size_t pieces = 0;
  while (reader.ReadLine(line)) {
    ASSERT_LE(line.size(), TextFileReader::kMaxLineChars);
    total += line.size();
    ++pieces;
  }
  EXPECT_EQ(total, size);
  // Division rounded up: 5242880 characters fill 5125 pieces of 1023 and leave 5 for one more,
  // 5126 in all.
  EXPECT_EQ(pieces, (size + 1022) / 1023);
}

TEST_F(TextFileReaderTest, OpenFailsForMissingFilesAndFolders) {
  TextFileReader reader;
  EXPECT_FALSE(reader.Open((dir_ / "missing.nfo").string()));
  // On Linux a folder can be opened for reading and fails only at the first read, so Open has to
  // notice it itself.
  EXPECT_FALSE(reader.Open(dir_.string()));
  EXPECT_FALSE(reader.IsOpen());
  uint8_t byte;
  // A reader that is not open acts as if at the end of the text.
  EXPECT_EQ(reader.Read(&byte, 1), 0u);
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace pellamar
