// Result and sense codes the simulator answers beside those the tool knows.
#pragma once

#include <cstdint>

namespace qelsim {

// Results of the entry points.
constexpr int32_t kOk = 0;
constexpr int32_t kShortRecord = 2;         // a read asked for more bytes than the record holds
constexpr int32_t kRejected = -1;           // the scanner refused the command; see the ASC code
constexpr int32_t kBusy = -117;
constexpr int32_t kReserved = -151;         // driver or scanner reserved by another application
constexpr int32_t kNoDevice = -152;         // no scanner answers under this identifier (now)
constexpr int32_t kNotOpen = -154;          // the scanner has not been opened
constexpr int32_t kLibraryClosed = -155;    // scanOpenLib has not succeeded
constexpr int32_t kBadArgument = -156;      // null buffer or negative length
constexpr int32_t kBadConfig = -160;        // the config file does not parse or is invalid
constexpr int32_t kNotSupported = -161;     // an entry point this simulator does not emulate

// Sense codes (additional sense code << 8 | qualifier) of refused commands.
constexpr int32_t kAscNone = 0x0000;
constexpr int32_t kAscBecomingReady = 0x0401;
constexpr int32_t kAscCommunicationFailure = 0x0800;
constexpr int32_t kAscInvalidOpcode = 0x2000;
constexpr int32_t kAscInvalidField = 0x2400;        // unknown buffer, page, mode or offset
constexpr int32_t kAscInvalidParameter = 0x2600;    // bad record content or length
constexpr int32_t kAscAccessDenied = 0x2602;        // wrong access code
constexpr int32_t kAscSequenceError = 0x2C00;       // command not allowed in the current state
constexpr int32_t kAscReservationConflict = 0x2900;

// Update error codes of status byte 0 that the simulator raises by itself.
constexpr uint8_t kErrInvalidParameter = 1;
constexpr uint8_t kErrNotSupported = 5;
constexpr uint8_t kErrInvalidBufferId = 6;
constexpr uint8_t kErrInvalidPart = 7;
constexpr uint8_t kErrNotInDownloadMode = 10;
constexpr uint8_t kErrTooOld = 14;

}  // namespace qelsim
