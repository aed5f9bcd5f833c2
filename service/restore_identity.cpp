/*
 * Writes the recorded MAC address and then the serial number back to the scanner, and reboots it
 * once when at least one of them was restored. The choice comes from the engine's two restore
 * flags, which the question box fills outside the wizard, combined with what the selected entry
 * holds. The first failure ends the run before the reboot, while the RestoredIdentity result keeps
 * what was already written.
 */
#include "service/restore_identity.h"

#include <array>

#include "engine/notify.h"
#include "scanner/device_status.h"
#include "scanner/reboot_wait.h"
#include "service/mac_settings.h"
#include "service/product_identity.h"

namespace pellamar {

namespace {

constexpr int32_t kMacBufferId = 0xF4;
constexpr int32_t kRebootBufferId = 0x83;

}  // namespace

int RestoreIdentity(DownloadEngine& engine, int32_t& scannerId, uint32_t bootSeconds,
                    RestoredIdentity* restored) {
  RestoredIdentity unused;
  RestoredIdentity& done = restored != nullptr ? *restored : unused;
  // In the wizard its two check boxes have already decided.
  if (!engine.wizardMode) {
    const bool yes =
        engine.prompts().MessageBox("Do you want to restore the scanners MAC address and serialnumber ?",
                                    "", PromptIcon::Question, PromptButtons::YesNo) ==
        PromptAnswer::Yes;
    // The single answer goes into the same flags the wizard fills, so the code below needs no
    // second path.
    engine.restoreMacAddress = yes ? 1 : 0;
    engine.restoreSerialNumber = yes ? 1 : 0;
  }

  ScanLibrary& lib = engine.scanLib();
  ScannerEntry& entry = engine.SelectedEntry();
  // A wish alone is not enough: the entry must also hold a valid value, otherwise that half is
  // skipped without a message.
  const bool restoreMac = engine.restoreMacAddress && entry.macAddressValid == 1;
  const bool restoreSerial = engine.restoreSerialNumber && entry.serialNumberPresent == 1;

  // The access code is a profile value: a bad one ends the job before anything is written.
  MacSettings mac;
  if (restoreMac && !ReadMacSettings(engine, mac)) return -1;

  if (restoreMac) {
    const MacAddressRecord record = BuildMacAddressRecord(entry.macAddress, mac.accessCode);
    if (lib.scanWriteBuffer(scannerId, record.data(), 1, kMacBufferId, 0,
                            static_cast<int32_t>(record.size())) != 0) {
      engine.messageText = "Unable to restore MAC address!";
      return -1;
    }
    done.macAddress = true;
    done.accepted = true;
    ShowMessage(engine, "MAC address has been restored.", 1);
  }

  if (restoreSerial) {
    // A copy: a successful write stores the read-back text in the entry.
    const std::string serialNumber = entry.serialNumber;
    bool accepted = false;
    const int written = WriteSerialNumber(engine, scannerId, serialNumber, &accepted);
    // Combined with the earlier value, so that a refused serial number does not erase the MAC
    // address write that was accepted before it.
    done.accepted = done.accepted || accepted;
    if (written != 1) {
      engine.messageText = "Unable to restore serial number!";
      return -1;
    }
    done.serialNumber = true;
    ShowMessage(engine, "Serial number has been restored.", 1);
  }

  // Without a restored value there is no reason for a reboot.
  if (!restoreMac && !restoreSerial) return 0;

  const std::array<uint8_t, 2> reboot{};
  if (lib.scanWriteBuffer(scannerId, reboot.data(), 1, kRebootBufferId, 0,
                          static_cast<int32_t>(reboot.size())) != 0) {
    engine.messageText = "FW Error (" + LastAscText(lib, scannerId) + ")!";
    return -1;
  }

  switch (WaitForReboot(engine, scannerId, "Rebooting ...", bootSeconds)) {
    case kRebootBack:
      if (!engine.wizardMode) {
        engine.prompts().MessageBox("Scanner MAC address and serial number successfully restored.",
                                    "", PromptIcon::Information, PromptButtons::Ok);
      }
      return 0;
    case kRebootTimeout:
      return -1;  // messageText holds "Reboot time-out!"
    // Any other answer of the wait counts as cancelled; the values are written by then.
    default:
      return -2;
  }
}

}  // namespace pellamar
