// Writing sample packages: release.nfo, part files and a flash image in the part file format.
#pragma once

#include <cstdint>
#include <string>

namespace qelsim {

// `layout` is JSON (empty for the default sample, see sim/README.md). Creates `folder` when
// missing. 0 on success; kBadArgument for a bad layout; kRejected when a file cannot be written
// (the reason on standard error). Content is generated in blocks, so large parts cost no memory.
int32_t WriteSamplePackage(const std::string& folder, const std::string& layout);

}  // namespace qelsim
