// The program's version, as --version and the update history show it.
#pragma once

namespace pellamar {

// "3.22".
const char* ProgramVersion();

}  // namespace pellamar
