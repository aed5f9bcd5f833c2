// --list's output: a table for people, or a JSON document for scripts.
#pragma once

#include <string>

#include "terminal/scanner_listing.h"

namespace pellamar {

// Version of the JSON document's layout, its "schema" field. It grows when a field changes its
// meaning or goes away; fields may be added within a version.
inline constexpr int kListingSchema = 1;

// The words of a verdict: "update", "current", "newer", "unsupported", "unknown"; "" for none.
const char* VerdictWord(PackageVerdict verdict);
// As the table shows it: "would be updated", "already at this firmware", ...; "" for none.
const char* VerdictText(PackageVerdict verdict);

// The table: a line naming the package (when one was judged), a heading line and one line per
// scanner (index, display name, running build, connection, serial number, MAC address, IP
// address or host name, and the verdict when a package was judged), "-" for what a scanner does
// not report; then "No supported scanners found!" or "Found N unsupported scanner(s)." when
// that applies. Every line ends with LF.
std::string ListingTable(const ScannerListing& listing);

// The JSON document (README "Listing scanners"), indented, ending with LF.
std::string ListingJson(const ScannerListing& listing, const std::string& programVersion);

}  // namespace pellamar
