/*
 * Turns the device status record into two build lines and a verdict sentence in messageText, then
 * decides whether the download goes on. Wizard mode leaves before the record is read. Automatic
 * mode settles the matter from the verdict and overwriteNewer without opening a box. Interactive
 * mode goes through blocking boxes in order: the update question, the factory reset question if
 * the record calls for it, then the warning. messageText is rewritten along the way, so each box
 * shows the text composed just before it.
 */
#include "firmware/firmware_version.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/messages.h"
#include "engine/notify.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr const char* kSettingsChangedText =
    "Product settings have been changed. Scanner must reboot.";
constexpr const char* kFactoryDefaultsText =
    "This update will set your configuration back to factory defaults!\r\n\r\n"
    "Do you want to Continue ?";
constexpr const char* kWarningText =
    "WARNING:\r\n\r\nWhile download is in progress please do NOT :\n\r"
    "   - power off the scanner or your PC\n\r"
    "   - detach any cables from your scanner or PC\n\r"
    "   - cancel/close this application before completion\n\r\n\r"
    "Click OK to start download.";

// Build 1234 with suffix "b" and the test flag gives the label followed by "00001234-b (test)".
std::string BuildText(const char* label, uint32_t build, const std::string& suffix, bool test) {
  char number[32];
  std::snprintf(number, sizeof number, "%08u", build);
  std::string text = std::string(label) + number;
  if (!suffix.empty()) text += "-" + suffix;
  if (test) text += " (test)";
  return text;
}

// Removes up to three leading zeros that both build numbers share, so they stay aligned. Only
// zeros that directly follow the tab count.
void TrimCommonZeros(std::string& scanner, std::string& package) {
  const size_t a = scanner.find('0');
  const size_t b = package.find('0');
  if (a == std::string::npos || b == std::string::npos) return;
  // The first zero may sit inside the number, as in "12045678", where it follows a digit and not
  // the tab; nothing is cut then. Testing for position 0 first keeps the index a - 1 in range.
  if (a == 0 || b == 0 || scanner[a - 1] != '\t' || package[b - 1] != '\t') return;
  const auto zeros = [](const std::string& text, size_t at) {
    const size_t end = text.find_first_not_of('0', at);
    return (end == std::string::npos ? text.size() : end) - at;
  };
  // Both texts lose the same count, so their digits stay in line. With "00001234" and "00123456"
  // the runs are 4 and 2 long, so 2 go: "001234" and "123456". The cap of 3 leaves digits standing
  // even when a build is all zeros.
  const size_t k = std::min({zeros(scanner, a), zeros(package, b), size_t{3}});
  scanner.erase(a, k);
  package.erase(b, k);
}

void Inform(DownloadEngine& engine, const std::string& text) {
  engine.prompts().MessageBox(text, "", PromptIcon::Information, PromptButtons::Ok);
}

bool Ask(DownloadEngine& engine, const std::string& text) {
  return engine.prompts().MessageBox(text, "", PromptIcon::Question, PromptButtons::YesNo) ==
         PromptAnswer::Yes;
}

void Set(int32_t* flag) {
  if (flag != nullptr) *flag = 1;
}

// The answer "no download" when the model settings were changed: the scanner must still reboot.
void RebootForChangedSettings(DownloadEngine& engine, int32_t settingsChanged,
                              int32_t* versionResult, int32_t* rebootRequired) {
  // With unchanged settings neither flag is touched, so a versionResult set earlier for an equal
  // build stays as it is.
  if (settingsChanged == 0) return;
  Inform(engine, kSettingsChangedText);
  Set(rebootRequired);
  Set(versionResult);
}

}  // namespace

VersionDecision CheckFirmwareVersion(DownloadEngine& engine, int32_t /*scannerId*/,
                                     const uint8_t* status, int32_t settingsChanged,
                                     int32_t* versionResult, int32_t* rebootRequired) {
  if (engine.wizardMode != 0) return VersionDecision::kDownload;

  const DeviceStatus record(status);
  std::string scannerText = BuildText("Scanner has build :\t", record.scannerBuild(),
                                      record.scannerSuffix(), record.scannerTestBuild());
  std::string packageText = BuildText("Build to download :\t", record.packageBuild(),
                                      record.packageSuffix(), record.packageTestBuild());
  // Must run while the two texts are still separate, since it looks for the first zero in each.
  TrimCommonZeros(scannerText, packageText);
  engine.messageText = scannerText + "\r\n" + packageText + "\r\n\r\n";

  const bool automatic = engine.automaticMode != 0;
  const uint8_t verdict = record.firmwareStatus();
  switch (verdict) {
    case kFirmwareSame:
      engine.messageText += "Scanner is already updated with selected firmware.";
      if (automatic) return VersionDecision::kNothingToDo;
      // Only interactive mode gets here, and it sets the result whether or not the settings were
      // changed.
      Set(versionResult);
      break;
    case kFirmwareOlder:
      engine.messageText += "Scanner has older firmware.";
      break;
    case kFirmwareNewer:
      engine.messageText += "Scanner has newer firmware.";
      // Without overwriteNewer an automatic run keeps the newer firmware; an interactive run goes
      // on to the question.
      if (automatic && engine.overwriteNewer == 0) return VersionDecision::kNothingToDo;
      break;
    case kFirmwareIncomplete:
      engine.messageText += "Scanner has incomplete firmware.";
      break;
    case kFirmwareInvalid:
      engine.messageText += "Scanner has INVALID firmware!";
      break;
    default:
      // Assigns instead of appending, so the build lines are dropped and the error stands alone.
      engine.messageText = "Unknown firmware status (" + std::to_string(verdict) + ")!";
      return VersionDecision::kFailed;
  }

  // An equal build, and a newer one that is to be kept, have already returned, so every automatic
  // run that gets here downloads.
  if (automatic) {
    SendToWindow(engine, UM_SHOW_MESSAGE, 0);
    return VersionDecision::kDownload;
  }
  if (verdict == kFirmwareSame) {
    Inform(engine, engine.messageText);
    RebootForChangedSettings(engine, settingsChanged, versionResult, rebootRequired);
    return VersionDecision::kNothingToDo;
  }

  engine.messageText += "\r\n\r\nDo you want to update ?";
  if (!Ask(engine, engine.messageText)) {
    ShowMessage(engine, "", 0);
    RebootForChangedSettings(engine, settingsChanged, versionResult, rebootRequired);
    return VersionDecision::kDeclined;
  }
  if (record.factoryReset()) {
    engine.messageText = kFactoryDefaultsText;
    if (!Ask(engine, engine.messageText)) {
      ShowMessage(engine, "", 0);
      return VersionDecision::kDeclined;
    }
  }
  // The box offers only OK and its answer is not looked at, so the download follows however it is
  // closed.
  engine.messageText = kWarningText;
  Inform(engine, engine.messageText);
  return VersionDecision::kDownload;
}

}  // namespace pellamar
