// The flash image hardware type scan over arbitrary file content, and the check of the type found
// against the scanner's.
//
// Input: two gap lengths (a byte of kinds, then for each gap four bytes when its two kind bits are
// set, else one), the gap byte, two split points (two bytes each), then
// the bytes for the check against the scanner (letters, product id, run mode); the rest is the
// content. The block search runs over the content as it is; the file is the content with the two
// gaps put in at the split points, so that small inputs reach any block and any block end.
#include <cstring>
#include <memory>
#include <string>

#include "firmware/flash_image.h"
#include "fuzz_engine.h"
#include "platform/text_codec.h"

namespace pellamar::fuzz {
namespace {

constexpr std::string_view kMarker = "HWSETTINGS=SU";
constexpr size_t kMarkerWithLetters = kMarker.size() + 2;

// The first marker in text whose two letters also lie inside; npos when none.
size_t FindMarker(std::string_view text) {
  for (size_t at = text.find(kMarker); at != std::string_view::npos;
       at = text.find(kMarker, at + 1)) {
    if (at + kMarkerWithLetters <= text.size()) return at;
  }
  return std::string_view::npos;
}

void CheckBlockSearch(const std::string& content) {
  // A buffer of exactly the content's size, so that any read past it is reported.
  const size_t size = content.size();
  std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
  if (size > 0) std::memcpy(block.get(), content.data(), size);
  const size_t expected = FindMarker(content);
  for (MarkerScan scan : {MarkerScan::Portable, MarkerScan::Avx2}) {
    if (!MarkerScanSupported(scan)) continue;
    const uint8_t* found = FindFlashMarker(block.get(), size, scan);
    const size_t at = found == nullptr ? std::string_view::npos
                                       : static_cast<size_t>(found - block.get());
    FUZZ_CHECK(at == expected, "scan " + std::to_string(static_cast<int>(scan)) + " found " +
                                   std::to_string(at) + " instead of " + std::to_string(expected));
  }
}

// What the file scan must find: after the first line, whole blocks only, each on its own.
bool ExpectedType(const std::string& file, uint8_t& first, uint8_t& second) {
  const size_t lineFeed = file.find('\n');
  if (lineFeed == std::string::npos) return false;
  for (size_t at = lineFeed + 1; at + kFlashBlockSize <= file.size(); at += kFlashBlockSize) {
    const size_t found = FindMarker(std::string_view(file).substr(at, kFlashBlockSize));
    if (found != std::string_view::npos) {
      first = static_cast<uint8_t>(file[at + found + kMarker.size()]);
      second = static_cast<uint8_t>(file[at + found + kMarker.size() + 1]);
      return true;
    }
  }
  return false;
}

void CheckFileScan(const std::string& path, const std::string& file) {
  uint8_t first = 0x11;
  uint8_t second = 0x22;
  const bool found = ReadFlashImageType(path, &first, &second);
  uint8_t expectedFirst = 0x11;
  uint8_t expectedSecond = 0x22;
  const bool expected = ExpectedType(file, expectedFirst, expectedSecond);
  FUZZ_CHECK(found == expected, std::string("marker ") + (found ? "found" : "missed") +
                                    " in a file of " + std::to_string(file.size()) + " bytes");
  FUZZ_CHECK(first == expectedFirst && second == expectedSecond, "letters " + Quote({
    reinterpret_cast<const char*>(&first), 1}) + Quote({reinterpret_cast<const char*>(&second), 1}));
  FUZZ_CHECK(ReadFlashImageType(path, nullptr, nullptr) == found, "null letters changed the result");
}

// CheckFlashImage: the letters it reports and its verdict against the scanner's letters.
void CheckVerdict(const std::string& path, const std::string& file, FuzzInput& input) {
  FuzzEngine fuzzEngine(input);
  DownloadEngine& engine = fuzzEngine.Build(nullptr);
  engine.fwPartFiles[0] = "/nonexistent/flash-000001.qel";
  engine.fwPartFiles[1] = path;
  engine.fwPartCount = 2;
  engine.flashImageMode = 1;
  engine.automaticMode = input.Bool() ? 1 : 0;
  engine.overwriteNewer = input.Bool() ? 1 : 0;
  engine.flashImageBuild = input.Text(8);
  engine.selectedScanner = 0;
  ScannerEntry& entry = engine.SelectedEntry();
  entry.build = input.Bool() ? engine.flashImageBuild : "12000";
  entry.productId = input.Bool() ? std::string(kUnknownProductId) : Cp1252ToUtf8(input.Text(20));
  entry.boardLetter = input.Byte();
  entry.variantLetter = input.Byte();

  uint8_t letters[2] = {0, 0};
  const int result = CheckFlashImage(engine, letters);
  FUZZ_CHECK(result == kFlashImageRefused || result == kFlashImageGo ||
                 result == kFlashImageInstalled,
             "result " + std::to_string(result));
  uint8_t first = 0x40;
  uint8_t second = 0x40;
  ExpectedType(file, first, second);
  FUZZ_CHECK(letters[0] == first && letters[1] == second, "work buffer letters");

  const std::string productId = Utf8ToCp1252(entry.productId);
  const uint8_t board = entry.productId != kUnknownProductId && productId.size() > 5 &&
                                productId.size() != 2
                            ? static_cast<uint8_t>(productId[5])
                            : entry.boardLetter;
  const bool match = board == first && entry.variantLetter == second;
  FUZZ_CHECK(IsUtf8(engine.messageText), "message is not UTF-8");
  if (!match) {
    FUZZ_CHECK(result == kFlashImageRefused ||
                   (engine.automaticMode == 0 && fuzzEngine.prompts.boxes() == 1),
               "a mismatch went on without a question");
  }
  if (result == kFlashImageInstalled) {
    FUZZ_CHECK(match && engine.automaticMode != 0 && engine.overwriteNewer == 0 &&
                   engine.flashImageBuild == entry.build,
               "an image taken as installed that is not the scanner's");
  }
  if (result == kFlashImageGo && engine.automaticMode != 0) {
    FUZZ_CHECK(match, "automatic mode went on with a mismatch");
    FUZZ_CHECK(engine.overwriteNewer != 0 || engine.flashImageBuild != entry.build,
               "the same build again in automatic mode");
  }
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar;
  using namespace pellamar::fuzz;
  static MemoryFile file("flash.qel");
  FuzzInput input(data, size);
  // Gaps of whole blocks in one input of four or so; most stay short and quick.
  const uint8_t gapKinds = input.Byte();
  auto gap = [&input](bool large) {
    return large ? input.U32() % (2 * kFlashBlockSize + 64) : input.Byte();
  };
  const size_t gap1 = gap((gapKinds & 0x03) == 0x03);
  const size_t gap2 = gap((gapKinds & 0x0C) == 0x0C);
  const char gapByte = static_cast<char>(input.Byte());
  const size_t split1 = input.U16();
  const size_t split2 = input.U16();
  const std::string verdictBytes = input.Text(40);
  const std::string content = input.Rest();

  CheckBlockSearch(content);

  const size_t first = std::min(split1, content.size());
  const size_t second = std::min(std::max(split2, first), content.size());
  const std::string image = content.substr(0, first) + std::string(gap1, gapByte) +
                            content.substr(first, second - first) + std::string(gap2, gapByte) +
                            content.substr(second);
  file.Write(image);
  CheckFileScan(file.path(), image);

  FuzzInput forVerdict(reinterpret_cast<const uint8_t*>(verdictBytes.data()), verdictBytes.size());
  CheckVerdict(file.path(), image, forVerdict);
  return 0;
}
