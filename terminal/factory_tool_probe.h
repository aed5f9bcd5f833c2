// Whether the maker's factory test tool is installed.
#pragma once

#include <string_view>

namespace pellamar {

inline constexpr const char* kFactoryToolExecutable = "Hovtrak7";
inline constexpr const char* kFactoryToolSettingsFile = "Hovcfg7.ini";

// True when an executable "Hovtrak7" is found on PATH and its folder holds a readable
// "Hovcfg7.ini". Never reports anything. Safe on any thread.
bool ProbeFactoryTool();

// The same search over the given PATH text (entries separated by ':'). An empty entry means
// the current directory, as for the shell's own search; an empty text searches nowhere. The
// first "Hovtrak7" found decides.
bool ProbeFactoryTool(std::string_view pathVariable);

}  // namespace pellamar
