// The scanner's product identity: vendor identification text and serial number.
#pragma once

#include <cstdint>
#include <string>

#include "engine/download_engine.h"
#include "engine/job_outcome.h"

namespace pellamar {

// Download thread, with the selected scanner open under scannerId. Reads the vendor list (buffer
// 0x91, header then entries), shows the product identity dialog through the engine's prompts,
// checks the entries (the dialog again after each failed check) and writes what changed: the
// vendor when its text without trailing white space differs from the entry's vendorName, the
// serial number when it differs from the entry's (an empty one clears a stored number). A list
// that cannot be read (refused, or entries of size 0) fails before the dialog.
// 1 = written (the scanner must reboot); 0 = nothing changed; -1 = failed with messageText set;
// -2 = the user cancelled. changes->identity is set once the scanner accepted a vendor or serial
// number write (changes may be null).
int ChangeProductIdentity(DownloadEngine& engine, int32_t scannerId, JobChanges* changes = nullptr);

// Writes the serial number (its first 12 characters) after the diagnostic parameter list and
// reads it back. 1 when the scanner gives back exactly that text (then the selected entry's
// serialNumber takes it, kNoneText for an empty one); -1 otherwise, also when the read-back itself
// fails. Sets no message. *accepted (when given) tells whether the scanner accepted the write,
// whatever the read-back shows.
int WriteSerialNumber(DownloadEngine& engine, int32_t scannerId, const std::string& serialNumber,
                      bool* accepted = nullptr);

}  // namespace pellamar
