/*
 * Starts the installation of parts already sent to the scanner, then polls its status record about
 * twice a second until it leaves the installing state. Each pass moves the step bar and the
 * overall bar, from the scanner's own percentages when it gives them, otherwise from elapsed time.
 * A refused command, a failed status read or a time-out ends the wait with 0. Cancel is switched
 * off first, and the loop does not poll for it.
 */
#include "download/install_parts.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/messages.h"
#include "engine/notify.h"
#include "engine/overall_progress.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr int32_t kCommandInstall = 0x82;
constexpr uint32_t kPollMilliseconds = 500;
constexpr uint32_t kProgressTimeoutSeconds = 30;
constexpr uint32_t kSilentTimeoutSeconds = 900;
constexpr uint32_t kArtificialCycleSeconds = 40;
constexpr uint8_t kOverallNotGiven = 255;
// Shown as the file name of a device report of a bad part ("Invalid firmware part file (%s)!").
constexpr const char* kBadPartText = "CRC failed or wrong file type";

void ShowInstalling(DownloadEngine& engine, int part, int partCount) {
  ShowMessage(engine,
              "Installing (" + std::to_string(part) + "/" + std::to_string(partCount) +
                  ") ...\r\nThis may take several minutes.",
              0);
  PostToWindow(engine, UM_PROGRESS, 0, 0);
}

}  // namespace

int InstallParts(DownloadEngine& engine, int32_t scannerId, uint8_t partCount,
                 JobChanges* changes) {
  Clock& clock = engine.clock();
  SendToWindow(engine, UM_ENABLE_CANCEL, 0);
  ShowInstalling(engine, 1, partCount);
  PostOverallProgress(engine, 2, 0, 0, 0);

  const uint8_t command[2] = {0, 0};
  if (engine.scanLib().scanWriteBuffer(scannerId, command, 1, kCommandInstall, 0, 2) != 0) {
    engine.messageText = "Installation error!";
    return 0;
  }
  // Set only once the scanner has accepted the command, and kept if the wait fails later, since
  // the firmware may by then be altered.
  if (changes != nullptr) changes->firmware = true;

  uint8_t currentPart = 0;
  uint8_t lastPercent = 0;
  uint32_t now = clock.NowSeconds();
  uint32_t partStart = now;
  uint32_t cycleStart = now;
  std::array<uint8_t, kStatusRecordSize> record{};
  // Built once over the record's bytes, so each read below refreshes what it reports.
  const DeviceStatus status(record.data());
  for (;;) {
    if (!ReadDeviceStatus(record.data(), engine, scannerId, kBadPartText)) return 0;
    if (status.downloadState() != kStateInstalling) {
      PostToWindow(engine, UM_PROGRESS, 0, 0);
      PostOverallProgress(engine, 2, 100, 0, 0);
      return 1;
    }
    // Part numbers count from 0 and are shown from 1; part 0 was announced before the loop.
    if (status.installingPart() != currentPart) {
      currentPart = status.installingPart();
      ShowInstalling(engine, currentPart + 1, partCount);
      lastPercent = 0;
      partStart = cycleStart = now;
    }

    clock.SleepMilliseconds(kPollMilliseconds);
    now = clock.NowSeconds();

    if (status.progressValid()) {
      // partStart moves with every new percentage, so this limits a standstill, not the whole
      // part.
      if (now - partStart >= kProgressTimeoutSeconds) {
        engine.messageText = "Installation time-out!";
        return 0;
      }
      if (status.partPercent() == lastPercent) continue;
      lastPercent = status.partPercent();
      PostToWindow(engine, UM_PROGRESS, lastPercent, 0);
      if (status.overallPercent() == kOverallNotGiven) {
        PostOverallProgress(engine, 2, lastPercent, currentPart + 1u, partCount);
      } else {
        PostOverallProgress(engine, 2, status.overallPercent(), 0, 0);
      }
      partStart = cycleStart = now;
    } else {
      // Restarting the artificial cycle leaves partStart alone, so the 900 seconds span many
      // cycles. Ten seconds into a cycle the bar shows 10 * 100 / 40 = 25.
      if (now - partStart >= kSilentTimeoutSeconds) {
        engine.messageText = "Installation time-out!";
        return 0;
      }
      // An artificial bar that fills in 40 seconds and starts again; capped when a slow status
      // read makes a pass overshoot the cycle.
      const uint32_t percent =
          std::min<uint32_t>((now - cycleStart) * 100 / kArtificialCycleSeconds, 100);
      PostToWindow(engine, UM_PROGRESS, percent, 1);
      PostOverallProgress(engine, 2, 0, currentPart + 1u, partCount);
      if (now - cycleStart >= kArtificialCycleSeconds) cycleStart = now;
    }
  }
}

}  // namespace pellamar
