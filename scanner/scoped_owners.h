// Scoped owners of what a job must give back to the scanner library on every way out: an open
// scanner, a unit reservation and the library lock.
//
// They are a safety net, not a sequence of their own: a job releases explicitly where its steps
// say so (Close, Release), and after that the owner stays silent. Only a way out that skipped
// the explicit release makes the destructor call the library. None is thread-safe; each lives on
// the worker that uses it. The library (and any referenced identifier or flag) must outlive it.
#pragma once

#include <cstdint>

#include "engine/scan_library.h"

namespace pellamar {

class ScopedScanner {
 public:
  // Owns scanner id, which the caller has opened (or found already open).
  ScopedScanner(ScanLibrary& lib, int32_t id);
  // Follows an identifier and an open flag kept by the caller (a download job's identifier and
  // the engine's scannerOpen, which a reboot wait clears and sets again under a new identifier):
  // at the end it closes id when openFlag is still set.
  ScopedScanner(ScanLibrary& lib, int32_t& id, int32_t& openFlag);
  ~ScopedScanner();
  ScopedScanner(const ScopedScanner&) = delete;
  ScopedScanner& operator=(const ScopedScanner&) = delete;

  // scanCloseScanner now when the scanner is open, and clears the flag.
  void Close();
  // Hands the open scanner over to the caller without closing it.
  void Release();

 private:
  ScanLibrary& lib_;
  int32_t ownId_ = 0;
  int32_t ownOpen_ = 0;
  int32_t* id_;
  int32_t* open_;
  bool done_ = false;
};

// A unit reservation of the scanner named by id, which may change while the reservation lives
// (a rebooted scanner comes back under a new identifier and is reserved again).
class UnitReservation {
 public:
  UnitReservation(ScanLibrary& lib, const int32_t& id);
  ~UnitReservation();
  UnitReservation(const UnitReservation&) = delete;
  UnitReservation& operator=(const UnitReservation&) = delete;

  // scanReserveUnit; answers its result (0 = reserved, which makes the reservation held).
  int32_t Reserve();
  // scanReleaseUnit now, held or not, as a job's steps call it; afterwards the destructor stays
  // silent unless Reserve succeeds again.
  void Release();

 private:
  ScanLibrary& lib_;
  const int32_t& id_;
  bool held_ = false;
};

// The lock of the scanner device driver for this program (scanReserveLib).
class LibraryLock {
 public:
  explicit LibraryLock(ScanLibrary& lib);
  ~LibraryLock();
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

  // scanReserveLib; true when the driver is locked for this program.
  bool Reserve();
  // scanReleaseLib now, held or not, as the end of a job calls it; the destructor stays silent.
  void Release();

 private:
  ScanLibrary& lib_;
  bool held_ = false;
};

}  // namespace pellamar
