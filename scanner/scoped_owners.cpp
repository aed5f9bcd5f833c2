/*
 * Gives back an open scanner, a unit reservation or the library lock from a destructor unless the
 * job has already released it explicitly.
 */
#include "scanner/scoped_owners.h"

namespace pellamar {

// The pointers aim at the object's own copies, so Close works the same for both constructors.
ScopedScanner::ScopedScanner(ScanLibrary& lib, int32_t id)
    : lib_(lib), ownId_(id), ownOpen_(1), id_(&ownId_), open_(&ownOpen_) {}

ScopedScanner::ScopedScanner(ScanLibrary& lib, int32_t& id, int32_t& openFlag)
    : lib_(lib), id_(&id), open_(&openFlag) {}

ScopedScanner::~ScopedScanner() {
  if (!done_) Close();
}

void ScopedScanner::Close() {
  done_ = true;
  // The flag is read only now, so a scanner whose flag the caller has cleared meanwhile is not
  // closed again.
  if (*open_ == 0) return;
  lib_.scanCloseScanner(*id_);
  *open_ = 0;
}

void ScopedScanner::Release() { done_ = true; }

UnitReservation::UnitReservation(ScanLibrary& lib, const int32_t& id) : lib_(lib), id_(id) {}

UnitReservation::~UnitReservation() {
  if (held_) lib_.scanReleaseUnit(id_);
}

int32_t UnitReservation::Reserve() {
  const int32_t result = lib_.scanReserveUnit(id_);
  // A failed Reserve leaves an earlier reservation held.
  if (result == 0) held_ = true;
  return result;
}

void UnitReservation::Release() {
  held_ = false;
  lib_.scanReleaseUnit(id_);
}

LibraryLock::LibraryLock(ScanLibrary& lib) : lib_(lib) {}

LibraryLock::~LibraryLock() {
  if (held_) lib_.scanReleaseLib();
}

bool LibraryLock::Reserve() {
  held_ = lib_.scanReserveLib();
  return held_;
}

void LibraryLock::Release() {
  held_ = false;
  lib_.scanReleaseLib();
}

}  // namespace pellamar
