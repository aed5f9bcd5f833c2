#include "firmware/flash_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PELLAMAR_FLASH_SCAN_X86 1
#else
#define PELLAMAR_FLASH_SCAN_X86 0
#endif

#include "engine/messages.h"
#include "engine/notify.h"
#include "platform/raw_file.h"
#include "platform/text_codec.h"

namespace pellamar {

namespace {

constexpr char kMarker[] = "HWSETTINGS=SU";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
constexpr uint8_t kNoLetter = 0x40;
constexpr const char* kMismatchAutomaticText =
    "The selected flash image does not match the scanner hardware!";
constexpr const char* kMismatchDeclinedText =
    "The selected flash image does not match the scanner hardware.";

const uint8_t* FindMarkerPortable(const uint8_t* block, size_t lastStart) {
  for (const uint8_t* p = block; p <= block + lastStart; ++p) {
    p = static_cast<const uint8_t*>(
        std::memchr(p, kMarker[0], static_cast<size_t>(block + lastStart - p) + 1));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p, kMarker, kMarkerLength) == 0) return p;
  }
  return nullptr;
}

#if PELLAMAR_FLASH_SCAN_X86
// The vector variant reads every byte once, as 16-bit words at even offsets: a marker at an even
// offset shows as the word "HW", one at an odd offset as "WS" in the word after its first byte.
// Only the starts those words point to are checked in full.
constexpr uint16_t kWordAtEven =
    static_cast<uint8_t>(kMarker[0]) | (static_cast<uint8_t>(kMarker[1]) << 8);
constexpr uint16_t kWordAtOdd =
    static_cast<uint8_t>(kMarker[1]) | (static_cast<uint8_t>(kMarker[2]) << 8);
constexpr uint32_t kEvenBits = 0x55555555u;

// Checks, in rising order, the starts of one 32-byte vector at base; atEven and atOdd are byte
// masks of its words that read "HW" and "WS" (both bits of a matching word set).
const uint8_t* MatchWords(const uint8_t* block, size_t base, size_t lastStart, uint32_t atEven,
                          uint32_t atOdd) {
  // "WS" in the first word belongs to a start just before the vector.
  if ((atOdd & 1) != 0 && base > 0 && base - 1 <= lastStart &&
      std::memcmp(block + base - 1, kMarker, kMarkerLength) == 0) {
    return block + base - 1;
  }
  for (uint32_t starts = (atEven & kEvenBits) | ((atOdd & kEvenBits) >> 1); starts != 0;
       starts &= starts - 1) {
    const size_t at = base + static_cast<size_t>(__builtin_ctz(starts));
    if (at > lastStart) return nullptr;
    if (std::memcmp(block + at, kMarker, kMarkerLength) == 0) return block + at;
  }
  return nullptr;
}

__attribute__((target("avx2"))) const uint8_t* FindMarkerAvx2(const uint8_t* block, size_t size,
                                                              size_t lastStart) {
  constexpr size_t kLanes = 4;
  constexpr size_t kStep = 32 * kLanes;
  const __m256i even = _mm256_set1_epi16(static_cast<int16_t>(kWordAtEven));
  const __m256i odd = _mm256_set1_epi16(static_cast<int16_t>(kWordAtOdd));
  size_t at = 0;
  for (; at + kStep <= size; at += kStep) {
    __m256i atEven[kLanes];
    __m256i atOdd[kLanes];
    __m256i any = _mm256_setzero_si256();
    for (size_t k = 0; k < kLanes; ++k) {
      const __m256i words =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + at + 32 * k));
      atEven[k] = _mm256_cmpeq_epi16(words, even);
      atOdd[k] = _mm256_cmpeq_epi16(words, odd);
      any = _mm256_or_si256(any, _mm256_or_si256(atEven[k], atOdd[k]));
    }
    if (_mm256_testz_si256(any, any)) continue;
    for (size_t k = 0; k < kLanes; ++k) {
      const auto evenMask = static_cast<uint32_t>(_mm256_movemask_epi8(atEven[k]));
      const auto oddMask = static_cast<uint32_t>(_mm256_movemask_epi8(atOdd[k]));
      if (const uint8_t* found = MatchWords(block, at + 32 * k, lastStart, evenMask, oddMask)) {
        return found;
      }
    }
  }
  // The starts the steps left, one by one: from the one before the first unread byte.
  for (size_t start = at > 0 ? at - 1 : 0; start <= lastStart; ++start) {
    if (block[start] == kMarker[0] && std::memcmp(block + start, kMarker, kMarkerLength) == 0) {
      return block + start;
    }
  }
  return nullptr;
}
#endif

// The fastest variant this processor runs; the scan runs over every block of every image.
MarkerScan BestMarkerScan() {
  static const MarkerScan best =
      MarkerScanSupported(MarkerScan::Avx2) ? MarkerScan::Avx2 : MarkerScan::Portable;
  return best;
}

// A type letter as shown after "SU"; an unknown (zero) letter shows as nothing rather than
// cutting the text short.
std::string LetterText(uint8_t letter) {
  return letter == 0 ? std::string() : Cp1252ToUtf8(std::string(1, static_cast<char>(letter)));
}

// The scanner's first type letter: the sixth character of a set model code, else the letter
// from the identity page.
uint8_t ScannerBoardLetter(const ScannerEntry& entry) {
  const std::string productId = Utf8ToCp1252(entry.productId);
  if (entry.productId != kUnknownProductId && productId.size() != 2 && productId.size() > 5) {
    return static_cast<uint8_t>(productId[5]);
  }
  return entry.boardLetter;
}

}  // namespace

bool MarkerScanSupported(MarkerScan scan) {
  switch (scan) {
    case MarkerScan::Portable:
      return true;
#if PELLAMAR_FLASH_SCAN_X86
    case MarkerScan::Avx2:
      return __builtin_cpu_supports("avx2");
#else
    default:
      return false;
#endif
  }
  return false;
}

const uint8_t* FindFlashMarker(const uint8_t* block, size_t size, MarkerScan scan) {
  if (size < kMarkerLength + 2) return nullptr;
  const size_t lastStart = size - (kMarkerLength + 2);
#if PELLAMAR_FLASH_SCAN_X86
  if (scan == MarkerScan::Avx2) return FindMarkerAvx2(block, size, lastStart);
#endif
  (void)scan;
  return FindMarkerPortable(block, lastStart);
}

bool ReadFlashImageType(const std::string& path, uint8_t* first, uint8_t* second) {
  RawFile file;
  if (!file.Open(path)) return false;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kFlashBlockSize]);
  if (!block) return false;

  // The blocks start right after the first line feed.
  uint64_t start = 0;
  for (;;) {
    const size_t n = file.Read(block.get(), kFlashBlockSize);
    if (n == 0) return false;
    if (const void* lineFeed = std::memchr(block.get(), '\n', n)) {
      start += static_cast<uint64_t>(static_cast<const uint8_t*>(lineFeed) - block.get()) + 1;
      break;
    }
    start += n;
  }
  if (!file.Seek(start)) return false;

  const MarkerScan scan = BestMarkerScan();
  while (file.Read(block.get(), kFlashBlockSize) == kFlashBlockSize) {
    if (const uint8_t* marker = FindFlashMarker(block.get(), kFlashBlockSize, scan)) {
      if (first != nullptr) *first = marker[kMarkerLength];
      if (second != nullptr) *second = marker[kMarkerLength + 1];
      return true;
    }
  }
  return false;
}

int CheckFlashImage(DownloadEngine& engine, uint8_t* workBuffer) {
  workBuffer[0] = kNoLetter;
  workBuffer[1] = kNoLetter;
  const int32_t count = std::clamp(engine.fwPartCount, 0, kMaxFiles);
  for (int32_t i = 0; i < count; ++i) {
    if (ReadFlashImageType(engine.fwPartFiles[static_cast<size_t>(i)], &workBuffer[0],
                           &workBuffer[1])) {
      break;
    }
  }

  const ScannerEntry& entry = engine.SelectedEntry();
  const uint8_t scannerFirst = ScannerBoardLetter(entry);
  const uint8_t scannerSecond = entry.variantLetter;
  if (scannerFirst != workBuffer[0] || scannerSecond != workBuffer[1]) {
    if (engine.automaticMode != 0) {
      ShowMessage(engine, kMismatchAutomaticText, 1);
      return kFlashImageRefused;
    }
    engine.messageText =
        std::string(kMismatchAutomaticText) + "\r\n\r\nScanner HW type: \tSU" +
        LetterText(scannerFirst) + LetterText(scannerSecond) + "\r\nFlash image type: \tSU" +
        LetterText(workBuffer[0]) + LetterText(workBuffer[1]) +
        "\r\n\r\nDownloading this flash image will change/reset the scanner hardware type."
        "\r\n\r\nDo you want to continue anyway?";
    if (engine.prompts().MessageBox(engine.messageText, "", PromptIcon::Question,
                                    PromptButtons::YesNo) != PromptAnswer::Yes) {
      ShowMessage(engine, kMismatchDeclinedText, 0);
      return kFlashImageRefused;
    }
  }

  if (engine.automaticMode != 0 && engine.overwriteNewer == 0 &&
      engine.flashImageBuild == entry.build) {
    ShowMessage(engine, "Scanner is already updated with selected flash image.", 1);
    return kFlashImageInstalled;
  }
  return kFlashImageGo;
}

}  // namespace pellamar
