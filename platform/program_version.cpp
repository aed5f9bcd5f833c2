/*
 * Hands out the version text that the PELLAMAR_VERSION macro supplies.
 */
#include "platform/program_version.h"

namespace pellamar {

const char* ProgramVersion() { return PELLAMAR_VERSION; }

}  // namespace pellamar
