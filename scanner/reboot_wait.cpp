#include "scanner/reboot_wait.h"

#include <algorithm>
#include <cctype>

#include "engine/messages.h"
#include "engine/notify.h"
#include "engine/overall_progress.h"
#include "engine/worker.h"
#include "scanner/inquiry_pages.h"
#include "scanner/scoped_owners.h"

namespace pellamar {

namespace {

constexpr uint32_t kFirstLookExtraSeconds = 8;
constexpr uint32_t kCycleExtraSeconds = 10;
constexpr uint32_t kGiveUpSeconds = 300;
constexpr uint32_t kStepMilliseconds = 1000;

// Another scanner of the last search: it is never taken for the restarting one, whatever
// identity it reports (two scanners may have been given the same serial number).
bool OtherScannerOfTheSearch(const DownloadEngine& engine, int32_t id) {
  for (int32_t i = 0; i < engine.scannerCount && i < kMaxScanners; ++i) {
    if (i != engine.selectedScanner && engine.scanners[static_cast<size_t>(i)].scannerId == id) {
      return true;
    }
  }
  return false;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

int WaitForReboot(DownloadEngine& engine, int32_t& scannerId, const std::string& text,
                  uint32_t bootSeconds) {
  if (!text.empty()) ShowMessage(engine, text, 0);
  const uint32_t firstLook = bootSeconds + kFirstLookExtraSeconds;
  const uint32_t cycle = bootSeconds + kCycleExtraSeconds;
  engine.scanLib().scanCloseScanner(scannerId);
  engine.scannerOpen = 0;

  Clock& clock = engine.clock();
  const uint32_t start = clock.NowSeconds();
  uint32_t now = start;
  uint32_t cycleStart = start;
  int result = kRebootTimeout;
  for (;;) {
    if (now - start > firstLook && FindScannerAgain(engine, scannerId) == 0) {
      result = kRebootBack;
      break;
    }
    clock.SleepMilliseconds(kStepMilliseconds);
    now = clock.NowSeconds();

    // Capped: a slow enumeration can make a step overshoot the cycle.
    const uint32_t percent = std::min<uint32_t>((now - cycleStart) * 100 / cycle, 100);
    PostToWindow(engine, UM_PROGRESS, percent, 0);
    PostOverallProgress(engine, 3, percent);
    if (now - cycleStart >= cycle) cycleStart = now;

    if (now - start >= kGiveUpSeconds) {
      if (FindScannerAgain(engine, scannerId) == 0) {
        result = kRebootBack;
      } else {
        engine.messageText = "Reboot time-out!";
        result = kRebootTimeout;
      }
      break;
    }
    if (CancelRequested(engine)) {
      result = kRebootCancelled;
      break;
    }
  }
  PostToWindow(engine, UM_PROGRESS, 0, 0);
  PostOverallProgress(engine, 3, 100);
  return result;
}

int FindScannerAgain(DownloadEngine& engine, int32_t& scannerId) {
  ScanLibrary& lib = engine.scanLib();
  const int32_t kind = engine.SelectedEntry().connectionKind;
  lib.scanRescanScsiBus();
  int32_t id = 0;
  int32_t alreadyOpen = 0;
  for (int32_t more = lib.scanGetNextScanner(&id, &alreadyOpen, 1); more == 0;
       more = lib.scanGetNextScanner(&id, &alreadyOpen, 0)) {
    if (lib.scanGetHardwareType(id) != kind || OtherScannerOfTheSearch(engine, id)) continue;
    if (alreadyOpen == 0 && lib.scanOpenScanner(id) != 0) continue;
    ScopedScanner candidate(lib, id);  // closed unless it is the one
    if (MacAddressMatches(engine, id) == 0 && SerialNumberMatches(engine, id) == 0) {
      candidate.Release();
      engine.scannerOpen = 1;
      scannerId = id;
      return 0;
    }
  }
  return -1;
}

int MacAddressMatches(DownloadEngine& engine, int32_t scannerId) {
  // The text as the search stores it: a scanner without the network page, or with an empty MAC
  // text there, reads as all zeros, so such a scanner is still recognised by its serial number.
  PageBuffer page{};
  std::string macText;
  if (QueryNetworkPage(engine.scanLib(), scannerId, page)) macText = ParseNetworkPage(page).macText;
  if (macText.empty()) macText = kNoMacAddressText;
  if (EqualIgnoringCase(macText, engine.SelectedEntry().macAddressText)) return 0;
  // An installed flash image has erased the address; before that the scanner still has it, so
  // another scanner of the same kind is never taken for it.
  const bool erased = macText == kNoneText || macText == kNoMacAddressText;
  return engine.FlashImageJob() && erased ? 0 : -1;
}

int SerialNumberMatches(DownloadEngine& engine, int32_t scannerId) {
  PageBuffer page{};
  if (!QueryIdentityPage(engine.scanLib(), scannerId, page)) return -1;
  std::string serial = IdentitySerialNumber(page);
  if (serial.empty()) serial = kNoneText;
  if (serial == engine.SelectedEntry().serialNumber) return 0;
  // An installed flash image has erased the serial number too.
  return engine.FlashImageJob() && serial == kNoneText ? 0 : -1;
}

}  // namespace pellamar
