/*
 * Turns two profile texts into checked MAC settings and packs an address with the access code into
 * a fixed-size record. Reading fills a local copy that replaces the caller's settings only after
 * both values pass; the first bad value ends it with an error text. The record builder checks
 * nothing itself and relies on a code that has passed the reader.
 */
#include "service/mac_settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/text_codec.h"

namespace pellamar {

namespace {

constexpr size_t kMacBytes = 6;
constexpr size_t kRangeTextLength = 8;  // "XX-XX-XX"

std::string SettingError(const char* key, const std::string& problem) {
  return std::string("Invalid setting \"") + key + "\" in section \"" + kSectionFactoryVersion +
         "\" of the profile: " + problem;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The cast matters for bytes above 0x7F: where char is signed they are negative, which isxdigit
// does not accept.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// "XX-XX-XX" in either letter case; the range keeps the upper-case form.
bool ParseRange(const std::string& text, MacRange& range) {
  // The length test comes first, so the fixed positions used here and below stay in bounds.
  if (text.size() != kRangeTextLength || text[2] != '-' || text[5] != '-') return false;
  // Pairs start at 0, 3 and 6: "00-1b-2c" is stored as "00", "1B", "2C". A bad later pair leaves
  // earlier ones stored, so range counts only on true.
  for (size_t pair = 0; pair < 3; ++pair) {
    std::string digits = text.substr(pair * 3, 2);
    if (!IsHexDigit(digits[0]) || !IsHexDigit(digits[1])) return false;
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    range[pair] = digits;
  }
  return true;
}

}  // namespace

bool ReadMacSettings(DownloadEngine& engine, MacSettings& settings) {
  MacSettings read;
  read.accessCode =
      engine.profile().GetString(kSectionFactoryVersion, kKeyMacAccessCode, kDefaultMacAccessCode);
  // Every character must have an 8-bit form: the round trip gives back the same text only then.
  const std::string code8 = Utf8ToCp1252(read.accessCode);
  if (code8.size() != kMacAccessCodeLength || Cp1252ToUtf8(code8) != read.accessCode) {
    // Never quote the value: it is the key to the scanners' MAC address.
    engine.messageText = SettingError(
        kKeyMacAccessCode, "it must hold exactly 20 characters of the Windows-1252 character set.");
    return false;
  }

  const std::string list = engine.profile().GetString(kSectionFactoryVersion, kKeyMacAddressRanges,
                                                      kDefaultMacAddressRanges);
  size_t pos = 0;
  // Each pass skips one blank or takes one whole token, so repeated, leading and trailing blanks
  // do no harm.
  while (pos < list.size()) {
    if (IsBlank(list[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < list.size() && !IsBlank(list[end])) ++end;
    const std::string token = list.substr(pos, end - pos);
    MacRange range;
    if (!ParseRange(token, range)) {
      engine.messageText = SettingError(
          kKeyMacAddressRanges, "\"" + token +
                                    "\" is not a range of three hexadecimal pairs such as "
                                    "00-1B-2C (ranges are separated by blanks).");
      return false;
    }
    read.ranges.push_back(range);
    pos = end;
  }
  // An empty or all-blank list leaves the loop without an error, so it is caught here.
  if (read.ranges.empty()) {
    engine.messageText = SettingError(
        kKeyMacAddressRanges, "it must name at least one range such as 00-1B-2C.");
    return false;
  }
  settings = std::move(read);
  return true;
}

MacAddressRecord BuildMacAddressRecord(const std::array<uint8_t, 6>& address,
                                       const std::string& accessCode) {
  MacAddressRecord record{};
  std::copy(address.begin(), address.end(), record.begin());
  const std::string code8 = Utf8ToCp1252(accessCode);
  // Room for 26 - 6 = 20 code bytes: a longer code is cut, a shorter one leaves zeros behind it.
  std::memcpy(record.data() + kMacBytes, code8.data(),
              std::min(code8.size(), kMacRecordSize - kMacBytes));
  return record;
}

}  // namespace pellamar
