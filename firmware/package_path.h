// The package description's path: where the package lies and its folder and file name.
#pragma once

#include <string>

#include "engine/download_engine.h"

namespace pellamar {

// Sets packageFolder (up to and including the last '\' or '/', or empty) and packageFileName
// from packagePath; a separator in the first character does not count. An empty packagePath
// changes nothing. User-interface thread, while no worker runs.
void SplitPackagePath(DownloadEngine& engine);

// A package beside the program: "release.nfo" in the current folder, else in programFolder (the
// running executable's folder). When one can be opened, packagePath names it and
// packageBesideProgram is set; true then. Does not split the path.
bool FindPackageBesideProgram(DownloadEngine& engine, std::string programFolder);

// packagePath names a file called "release.nfo" (in any letter case) that can be opened.
bool PackageFileExists(const DownloadEngine& engine);

}  // namespace pellamar
