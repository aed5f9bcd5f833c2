/*
 * Renders the result of a scanner search as a table or as JSON, with each scanner's verdict
 * against a package when there is one. An empty packagePath means no package: the table then
 * leaves out its package line and column, and the JSON writes null for the package. The same
 * verdict is worded differently in the two outputs, as a phrase for readers of the table and as a
 * single word in the JSON.
 */
#include "terminal/listing_output.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/control_characters.h"
#include "platform/utf8.h"
#include "scanner/scanner_key.h"
#include "scanner/search_thread.h"
#include "terminal/text_columns.h"

namespace pellamar {

namespace {

// Keys in the order written, "schema" first.
using json = nlohmann::ordered_json;

constexpr const char* kMissing = "-";

// A kind without a text shows as "?", since a null pointer must not reach the strings and JSON
// values built from the result.
const char* ConnectionWord(int32_t kind) {
  const char* text = ConnectionText(kind);
  return text != nullptr ? text : "?";
}

std::string OrMissing(const std::string& text) { return text.empty() ? kMissing : text; }

// A text, or null when the scanner reports none.
json OrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// The host name is preferred; the IP address stands in when there is none, and the result is empty
// when both are.
std::string Address(const ScannerEntry& entry) {
  const std::string host = HostNameOf(entry);
  return host.empty() ? IpAddressOf(entry) : host;
}

}  // namespace

// These words are the JSON's "verdict" values, so a change here changes what scripts read. Without
// a default case a compiler can warn about an enumerator left out; the last return serves values
// outside the enum.
const char* VerdictWord(PackageVerdict verdict) {
  switch (verdict) {
    case PackageVerdict::kNoPackage: return "";
    case PackageVerdict::kUpdate: return "update";
    case PackageVerdict::kCurrent: return "current";
    case PackageVerdict::kNewer: return "newer";
    case PackageVerdict::kUnsupported: return "unsupported";
    case PackageVerdict::kUnknown: return "unknown";
  }
  return "";
}

const char* VerdictText(PackageVerdict verdict) {
  switch (verdict) {
    case PackageVerdict::kNoPackage: return "";
    case PackageVerdict::kUpdate: return "would be updated";
    case PackageVerdict::kCurrent: return "already at this firmware";
    case PackageVerdict::kNewer: return "newer";
    case PackageVerdict::kUnsupported: return "unsupported";
    case PackageVerdict::kUnknown: return "unknown";
  }
  return "";
}

std::string ListingTable(const ScannerListing& listing) {
  std::string text;
  const bool judged = !listing.packagePath.empty();
  if (judged) {
    text += "Package: " + listing.packagePath;
    if (!listing.packageBuild.empty()) {
      text += " (build " + ShowControlCharacters(listing.packageBuild) + ")";
    }
    text += "\n";
  }
  if (!listing.scanners.empty()) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"#", "Scanner", "Build", "Connection", "Serial number", "MAC address",
                    "IP address or host name"});
    // Depends on judged just as the extra cell of each row below does, so that heading and rows
    // stay equally long.
    if (judged) rows.back().push_back("Package");
    for (const ListedScanner& scanner : listing.scanners) {
      const ScannerEntry& e = scanner.entry;
      rows.push_back({std::to_string(scanner.index), e.displayName, OrMissing(e.buildWithSuffix),
                      ConnectionWord(e.connectionKind), OrMissing(SerialNumberOf(e)),
                      OrMissing(MacAddressOf(e)), OrMissing(Address(e))});
      if (judged) rows.back().push_back(VerdictText(scanner.verdict));
    }
    text += Columns(std::move(rows));
  }
  // Without an opened library the lines below are left out, since "No supported scanners found!"
  // would read as the result of a search.
  if (!listing.libraryOpened) return text;
  if (listing.scanners.empty()) text += "No supported scanners found!\n";
  // The difference is what was found but not listed: 5 found and 3 listed gives 2. The cast keeps
  // the subtraction signed, so that a list longer than found gives a negative number and no line.
  const int32_t unsupported = listing.found - static_cast<int32_t>(listing.scanners.size());
  if (unsupported > 0) text += "Found " + std::to_string(unsupported) + " unsupported scanner(s).\n";
  return text;
}

std::string ListingJson(const ScannerListing& listing, const std::string& programVersion) {
  json document;
  document["schema"] = kListingSchema;
  document["program"] = {{"name", "Pellamar"}, {"version", programVersion}};
  document["library"] = {{"path", OrNull(listing.libraryPath)},
                         {"opened", listing.libraryOpened},
                         {"result", listing.openResult}};
  document["package"] = listing.packagePath.empty()
                            ? json(nullptr)
                            : json{{"path", listing.packagePath},
                                   {"build", OrNull(listing.packageBuild)}};
  document["found"] = listing.found;
  // Set before the loop, so that the field is [] and not absent when no scanner is listed.
  document["scanners"] = json::array();
  for (const ListedScanner& scanner : listing.scanners) {
    const ScannerEntry& e = scanner.entry;
    json item;
    item["index"] = scanner.index;
    item["displayName"] = e.displayName;
    item["vendor"] = e.vendorName;
    item["product"] = e.productName;
    // An unknown product id is written as null, so that a script does not take the marker value
    // for a real id.
    item["productId"] = e.productId == kUnknownProductId ? json(nullptr) : json(e.productId);
    item["build"] = e.buildWithSuffix;
    item["connection"] = ConnectionWord(e.connectionKind);
    item["connectionKind"] = e.connectionKind;
    item["serialNumber"] = OrNull(SerialNumberOf(e));
    item["macAddress"] = OrNull(MacAddressOf(e));
    item["ipAddress"] = OrNull(IpAddressOf(e));
    item["hostName"] = OrNull(HostNameOf(e));
    item["verdict"] = scanner.verdict == PackageVerdict::kNoPackage
                          ? json(nullptr)
                          : json(VerdictWord(scanner.verdict));
    document["scanners"].push_back(std::move(item));
  }
  // Texts from the scanners are UTF-8 already; anything else is replaced rather than refused.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace pellamar
