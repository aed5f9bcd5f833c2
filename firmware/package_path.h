// Splitting the package description path into folder and file name.
#pragma once

#include "engine/download_engine.h"

namespace pellamar {

// Sets packageFolder (up to and including the last '\' or '/', or empty) and packageFileName
// from packagePath; a separator in the first character does not count. An empty packagePath
// changes nothing. User-interface thread, while no worker runs.
void SplitPackagePath(DownloadEngine& engine);

}  // namespace pellamar
