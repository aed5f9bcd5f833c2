// Flash images: the hardware type written inside the image, checked against the scanner's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/download_engine.h"

namespace pellamar {

constexpr size_t kFlashBlockSize = 131072;

// Finds "HWSETTINGS=SU" and the two type letters after it. The first line (up to a line feed) is
// skipped; the rest is searched in whole blocks of kFlashBlockSize bytes, each on its own: a
// shorter last block is not searched and a marker across two blocks is not found. True when found
// (letters stored through the non-null pointers); false when the file cannot be read or holds no
// marker (letters untouched). Any thread; memory use is one block.
bool ReadFlashImageType(const std::string& path, uint8_t* first, uint8_t* second);

// The block search of ReadFlashImageType comes in processor variants; ReadFlashImageType takes the
// fastest supported one. Exposed so that each variant can be checked.
enum class MarkerScan { Portable, Avx2 };
bool MarkerScanSupported(MarkerScan scan);
// Start of the first "HWSETTINGS=SU" in block[0, size) whose two letters also lie inside; null
// when there is none. scan must be supported.
const uint8_t* FindFlashMarker(const uint8_t* block, size_t size, MarkerScan scan);

// CheckFlashImage's answers.
constexpr int kFlashImageRefused = 0;
constexpr int kFlashImageGo = 1;
constexpr int kFlashImageInstalled = 2;

// Download thread, flash image jobs. workBuffer's first two bytes receive the image's type letters
// (0x40 each when no part file holds a marker). Compares them with the selected scanner's letters
// and asks, or refuses in automatic mode, on a mismatch: kFlashImageRefused, the text shown. In
// automatic mode without overwriteNewer an image whose build equals the scanner's is not
// downloaded again: kFlashImageInstalled, the text shown; nothing needs doing. Else
// kFlashImageGo.
int CheckFlashImage(DownloadEngine& engine, uint8_t* workBuffer);

}  // namespace pellamar
