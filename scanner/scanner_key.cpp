/*
 * Turns the identity fields of a scanner entry into plain texts, with placeholders read as empty,
 * and compares them with a key. MatchesScannerKey tries serial number, IP address and host name
 * first, then the MAC address in a form without separator differences.
 */
#include "scanner/scanner_key.h"

#include <algorithm>
#include <cstdio>

namespace pellamar {

namespace {

constexpr const char* kNoAddress = "0.0.0.0";

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because this std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

// Lower case, with ':' and '.' written as '-'.
std::string MacKey(std::string_view text) {
  // "00:1B:2C:00:00:11" and "00-1B-2C-00-00-11" both become "00-1b-2c-00-00-11".
  std::string key;
  for (char c : text) key += c == ':' || c == '.' ? '-' : Folded(c);
  return key;
}

}  // namespace

std::string SerialNumberOf(const ScannerEntry& entry) {
  return entry.serialNumberPresent && entry.serialNumber != kNoneText ? entry.serialNumber
                                                                       : std::string();
}

std::string MacAddressOf(const ScannerEntry& entry) {
  const std::string& text = entry.macAddressText;
  if (!text.empty() && text != kNoneText && text != kNoMacAddressText) return text;
  if (!entry.macAddressValid) return {};
  // Six pairs of digits, five dashes and the closing null make 18.
  char bytes[18];
  const auto& m = entry.macAddress;
  std::snprintf(bytes, sizeof bytes, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4],
                m[5]);
  return bytes;
}

std::string IpAddressOf(const ScannerEntry& entry) {
  return entry.ipAddress.empty() || entry.ipAddress == kNoAddress ? std::string() : entry.ipAddress;
}

std::string HostNameOf(const ScannerEntry& entry) {
  return entry.hostName == kNoneText ? std::string() : entry.hostName;
}

bool MatchesScannerKey(const ScannerEntry& entry, std::string_view key) {
  if (key.empty()) return false;
  for (const std::string& text : {SerialNumberOf(entry), IpAddressOf(entry), HostNameOf(entry)}) {
    if (!text.empty() && EqualIgnoringCase(text, key)) return true;
  }
  const std::string mac = MacAddressOf(entry);
  // MacKey replaces separators but adds none, so a key written without them does not match an
  // address that has them.
  return !mac.empty() && MacKey(mac) == MacKey(key);
}

}  // namespace pellamar
