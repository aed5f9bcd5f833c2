// Whether the selected firmware package fits a scanner.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// The scanner must be open. True when the package described by packageFolder's "release.nfo"
// fits the scanner, or when the scanner's model is not set yet (nothing is sent then); on a fit
// after the description was judged, the scanner's verdict (status byte 11) is stored in
// firmwareStatus of scanners[entryIndex]. False on any failure; unless quiet is nonzero, a failure
// to find or send the description or to read the status raises an error box through the prompts.
// Worker thread.
bool CheckPackageSupport(DownloadEngine& engine, int32_t entryIndex, int32_t scannerId,
                         int32_t quiet);

// What CheckPackageSupport found out.
enum class PackageFit {
  kFits,          // the scanner judged the description; its verdict is in firmwareStatus
  kModelNotSet,   // nothing was sent; firmwareStatus is left as it was
  kNotSupported,  // the scanner answered that the package does not support it
  kFailed,        // the model, the description or the status could not be read or sent
};

// CheckPackageSupport with the reason: true there is kFits or kModelNotSet.
PackageFit CheckPackageFit(DownloadEngine& engine, int32_t entryIndex, int32_t scannerId,
                           int32_t quiet);

}  // namespace pellamar
