// The profile values: enabling flags, recent lists, folders, the MAC settings, and
// NormalizeMacAddress on a typed MAC address.
//
// Input: a probe answer, a recent path, a MAC address text and separator, then profile entries
// (section, key, value) until the input ends. Values are UTF-8 as the profile gives them.
#include <string>
#include <vector>

#include "fuzz_engine.h"
#include "platform/path_utils.h"
#include "platform/recent_file_list.h"
#include "platform/text_codec.h"
#include "platform/utf8.h"
#include "service/mac_settings.h"
#include "service/model_settings.h"

namespace pellamar::fuzz {
namespace {

const char* const kSections[] = {kSectionSettings,       kSectionRdVersion,
                                 kSectionFactoryVersion, kSectionRecentPackages,
                                 kSectionRecentParts,    "settings"};
// CheckRecentList reads from File1 upwards, so a value under File0 must have no effect on the
// list.
const char* const kKeys[] = {"File1",          "File2",          "File3",
                             "File9",          "File10",         "File11",
                             "File0",          kKeyDownloadFwParts, kKeyChangeProductId,
                             kKeyMacAccessCode, kKeyMacAddressRanges, kKeyLastFwPart,
                             kKeyLastDataFile};

// Works out the expected list from the profile's own values, then compares it after Read, after
// Add and after a round trip through Write. Empty entries are skipped and the gap closed: File1 =
// a, File2 empty and File3 = b give {a, b}.
void CheckRecentList(MemoryProfile& profile, const std::string& section, const std::string& path) {
  std::vector<std::string> expected;
  for (int i = 1; i <= RecentFileList::kMaxEntries; ++i) {
    const std::string value = profile.GetString(section, "File" + std::to_string(i));
    if (!value.empty()) expected.push_back(value);
  }
  RecentFileList list(profile, section);
  list.Read();
  FUZZ_CHECK(list.Size() == static_cast<int>(expected.size()), "recent list size");
  // Runs to kMaxEntries, past Size(), because the slots behind the last entry must answer empty
  // texts.
  for (int i = 0; i < RecentFileList::kMaxEntries; ++i) {
    const std::string want = i < list.Size() ? expected[static_cast<size_t>(i)] : std::string();
    FUZZ_CHECK(list[i] == want, "recent entry " + std::to_string(i) + " " + Quote(list[i]));
  }

  // Adding: the path first, an equal entry (byte for byte) moved rather than repeated.
  list.Add(path);
  // An empty path must leave the list as it was, so expected stays unchanged for it.
  if (!path.empty()) {
    std::vector<std::string> after = {path};
    bool moved = false;
    // Only the first equal entry is taken out. Adding b to {a, b, b} gives {b, a, b}.
    for (const std::string& entry : expected) {
      if (!moved && entry == path) {
        moved = true;
      } else {
        after.push_back(entry);
      }
    }
    // Cut after the move, so adding a path that a full list already holds drops nothing; a new
    // path pushes out the last entry.
    if (after.size() > RecentFileList::kMaxEntries) after.resize(RecentFileList::kMaxEntries);
    expected = after;
  }
  FUZZ_CHECK(list.Size() == static_cast<int>(expected.size()), "recent list size after Add");
  for (int i = 0; i < list.Size(); ++i) {
    FUZZ_CHECK(list[i] == expected[static_cast<size_t>(i)], "recent entry after Add");
  }

  // Written and read back, the list is the same.
  FUZZ_CHECK(list.Write(), "recent list not written");
  // A second list sees only what the profile holds. With File1 empty, File2 = a and path a, the
  // list is {a}; a File2 left over from before would come back here as a second entry.
  RecentFileList again(profile, section);
  again.Read();
  FUZZ_CHECK(again.Entries() == list.Entries() && again.Size() == list.Size(),
             "recent list changed on its way through the profile");
}

// The name must hold no separator at all: "dir/a.bin" splits into "dir/" and "a.bin", and "/x"
// into "/" and "x". A path without a separator must come back whole as the name.
void CheckFolder(const std::string& path) {
  const std::string folder = PathFolder(path);
  const std::string name = LastPathComponent(path);
  FUZZ_CHECK(folder + name == path, "folder split of " + Quote(path));
  FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos, "name with a separator");
  FUZZ_CHECK(folder.empty() || folder.back() == '/' || folder.back() == '\\', "folder end");
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Upper(std::string text) {
  for (char& c : text) {
    // Changes ASCII letters only, so the bytes of longer UTF-8 sequences stay intact.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// What ReadMacSettings must answer for the profile's two values.
void CheckMacSettings(DownloadEngine& engine, MemoryProfile& profile, MacSettings& settings) {
  // Read with the same defaults that apply when a key is missing, so a profile without these
  // entries is judged by the default values.
  const std::string code = profile.GetString(kSectionFactoryVersion, kKeyMacAccessCode,
                                             kDefaultMacAccessCode);
  const std::string list = profile.GetString(kSectionFactoryVersion, kKeyMacAddressRanges,
                                             kDefaultMacAddressRanges);
  // The length counts bytes in the 8-bit code page. Converting back and comparing rejects a code
  // holding a character that the code page cannot carry.
  bool valid = Utf8ToCp1252(code).size() == kMacAccessCodeLength &&
               Cp1252ToUtf8(Utf8ToCp1252(code)) == code;
  // Kept apart from valid, which the ranges can still turn false: it decides which key the failure
  // message has to name.
  const bool codeValid = valid;
  std::vector<std::string> ranges;
  for (size_t at = 0; valid && at < list.size();) {
    const size_t start = list.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    // npos is the largest size_t, so min makes the last token end with the list.
    const size_t end = std::min(list.find_first_of(" \t", start), list.size());
    const std::string token = list.substr(start, end - start);
    // The form is XX-XX-XX in hexadecimal digits of either case: "00-1b-2c" is kept as "00-1B-2C",
    // while "0-1B-2C" has 7 characters and makes the whole list invalid.
    if (token.size() != 8 || token[2] != '-' || token[5] != '-' || !IsHex(token[0]) ||
        !IsHex(token[1]) || !IsHex(token[3]) || !IsHex(token[4]) || !IsHex(token[6]) ||
        !IsHex(token[7])) {
      valid = false;
    } else {
      ranges.push_back(Upper(token));
    }
    at = end;
  }
  // A list that is empty or holds only blanks is invalid too.
  valid = valid && !ranges.empty();

  engine.messageText.clear();
  MacSettings read;
  // A marker: on failure ReadMacSettings must leave the caller's settings as they were.
  read.accessCode = "unchanged";
  const bool answered = ReadMacSettings(engine, read);
  FUZZ_CHECK(answered == valid, "MAC settings judged " + std::string(answered ? "valid" : "invalid"));
  if (!answered) {
    FUZZ_CHECK(read.accessCode == "unchanged" && read.ranges.empty(), "settings changed on failure");
    FUZZ_CHECK(!engine.messageText.empty() && IsUtf8(engine.messageText), "no message");
    // A bad code has to be named even when the ranges are bad as well; the ranges are named only
    // when the code is good.
    if (!codeValid) {
      FUZZ_CHECK(engine.messageText.find(kKeyMacAccessCode) != std::string::npos,
                 "access code message " + Quote(engine.messageText));
    } else {
      FUZZ_CHECK(engine.messageText.find(kKeyMacAddressRanges) != std::string::npos,
                 "range message " + Quote(engine.messageText));
    }
    // The code is a key: the message never depends on it. Another code of the same kind (valid
    // or not) gives the same message.
    const std::string message = engine.messageText;
    // The other code has to differ from the current one yet be as valid or as invalid, so that
    // ReadMacSettings fails for the same reason again and the two messages can be compared.
    const std::string other = codeValid ? (code == kDefaultMacAccessCode ? "ABCDEFGHIJKLMNOPQRST"
                                                                         : kDefaultMacAccessCode)
                                        : (code == "x" ? "y" : "x");
    profile.WriteString(kSectionFactoryVersion, kKeyMacAccessCode, other);
    FUZZ_CHECK(!ReadMacSettings(engine, read) && engine.messageText == message,
               "the message depends on the access code: " + Quote(message));
    // If the key was missing, code holds the default, so this stores the default explicitly;
    // reading gives the same value as before.
    profile.WriteString(kSectionFactoryVersion, kKeyMacAccessCode, code);
    return;
  }
  FUZZ_CHECK(read.accessCode == code, "access code");
  FUZZ_CHECK(read.ranges.size() == ranges.size(), "range count");
  for (size_t i = 0; i < ranges.size(); ++i) {
    const MacRange& range = read.ranges[i];
    FUZZ_CHECK(range[0] + "-" + range[1] + "-" + range[2] == ranges[i], "range " + ranges[i]);
  }
  const std::array<uint8_t, 6> address = {1, 2, 3, 4, 5, 6};
  const MacAddressRecord record = BuildMacAddressRecord(address, read.accessCode);
  // The record is the six address bytes followed by the access code in the 8-bit code page, with
  // nothing after it.
  FUZZ_CHECK(std::equal(address.begin(), address.end(), record.begin()) &&
                 std::string(record.begin() + 6, record.end()) == Utf8ToCp1252(code),
             "MAC address record");
  // Reached only for valid values; after a failure the caller's ranges stay empty, which it relies
  // on to choose a range of its own.
  settings = read;
}

// NormalizeMacAddress against the rules: 12 digits or 17 characters with ':', '.' or '-'
// between the pairs; upper-case hexadecimal pairs; the first three one of the ranges.
void CheckNormalize(const std::string& typed, char16_t separator,
                    const std::vector<MacRange>& ranges) {
  ScannerEntry entry;
  entry.macSeparator = separator;
  std::u32string chars;
  bool wellFormed = true;
  // Splits into code points, because the lengths 12 and 17 count characters, not bytes. A
  // malformed sequence ends the loop and makes the shape wrong.
  for (size_t pos = 0; pos < typed.size();) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8(typed, pos, cp);
    if (length == 0) {
      wellFormed = false;
      break;
    }
    chars.push_back(cp);
    pos += length;
  }
  std::u32string pairs;  // the twelve digits
  bool shape = wellFormed && (chars.size() == 12 || chars.size() == 17);
  for (size_t i = 0; shape && i < chars.size(); ++i) {
    // In the long form the separators sit at positions 2, 5, 8, 11 and 14. Each is judged alone,
    // so a mix such as "00:1B-2C.0A:0B:0C" has the right shape.
    if (chars.size() == 17 && i % 3 == 2) {
      shape = chars[i] == ':' || chars[i] == '.' || chars[i] == '-';
    } else {
      pairs.push_back(chars[i]);
    }
  }
  std::string text = typed;
  const bool result = NormalizeMacAddress(entry, text, ranges);
  if (!shape) {
    // With the wrong shape the text must stay exactly as typed.
    FUZZ_CHECK(!result && text == typed, "malformed address " + Quote(typed) + " accepted");
    return;
  }
  std::string rewritten;
  // With the right shape the text is rewritten even if the address is then judged invalid. With
  // '-' as separator, "001B2C0A0B0C" becomes "00-1B-2C-0A-0B-0C".
  for (size_t i = 0; i < 12; ++i) {
    if (i > 0 && i % 2 == 0) AppendUtf8(rewritten, separator);
    AppendUtf8(rewritten, pairs[i]);
  }
  FUZZ_CHECK(text == rewritten, "rewritten " + Quote(text) + " expected " + Quote(rewritten));
  bool hex = true;
  // Lower-case digits do not count here, so "001b2c0a0b0c" is rewritten but judged invalid. IsHex
  // would accept them.
  for (char32_t c : pairs) hex = hex && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
  bool inRange = false;
  if (hex) {
    // Narrowing to char is correct only once every character is known to be a hexadecimal digit;
    // U+0130, for instance, would turn into '0'.
    const std::string digits(pairs.begin(), pairs.end());
    for (const MacRange& range : ranges) {
      inRange = inRange || (digits.substr(0, 2) == range[0] && digits.substr(2, 2) == range[1] &&
                            digits.substr(4, 2) == range[2]);
    }
  }
  FUZZ_CHECK(result == inRange, "address " + Quote(typed) + " judged " + (result ? "valid" : "invalid"));
  // Only these separators are accepted on the way in. With '/' the rewritten text has 17
  // characters but the wrong shape, so it could not be normalized again.
  if (result && (separator == u'-' || separator == u':' || separator == u'.')) {
    std::string again = text;
    FUZZ_CHECK(NormalizeMacAddress(entry, again, ranges) && again == text, "not idempotent");
  }
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar;
  using namespace pellamar::fuzz;
  FuzzInput input(data, size);
  const bool probe = input.Bool();
  const std::string recentPath = AsTyped(input.Text(80));
  // The first choice gives well-formed text; the second passes raw bytes, which reach the branch
  // for malformed UTF-8.
  const std::string typedMac = input.Bool() ? AsTyped(input.Text(40)) : input.Text(40);
  const char16_t separators[] = {u'-', u':', u'.', u'/', 0x00E9, 0x2013, 0};
  const char16_t separator = separators[input.Below(7)];

  FuzzEngine fuzzEngine(input);
  MemoryProfile& profile = fuzzEngine.profile;
  for (int entries = 0; entries < 40 && !input.Empty(); ++entries) {
    const uint8_t s = input.Byte();
    // Bytes from 0xF0 up take a free name from the input, the others pick by remainder: 0x08 % 6 =
    // 2 gives kSectionFactoryVersion. Keys work the same way over 13 names, so 0x14 gives
    // kKeyDownloadFwParts.
    const std::string section = s < 0xF0 ? kSections[s % std::size(kSections)] : AsTyped(input.Text(20));
    const uint8_t k = input.Byte();
    const std::string key = k < 0xF0 ? kKeys[k % std::size(kKeys)] : AsTyped(input.Text(20));
    profile.WriteString(section, key, AsTyped(input.Text(300)));
  }

  // The entries have to be in the profile before Build, as the flags are checked right after it
  // with no other call between.
  DownloadEngine& engine = fuzzEngine.Build(nullptr, probe);
  // Only the exact text "Yes" enables; "yes" or "YES" does not.
  const bool fwParts = profile.GetString(kSectionRdVersion, kKeyDownloadFwParts) == "Yes";
  const bool productId = profile.GetString(kSectionFactoryVersion, kKeyChangeProductId) == "Yes";
  FUZZ_CHECK(engine.fwPartsEnabled == (fwParts ? 1 : 0), "fwPartsEnabled");
  // The product id is enabled by the profile or by the probe, the firmware parts by the profile
  // alone.
  FUZZ_CHECK(engine.productIdEnabled == (productId || probe ? 1 : 0), "productIdEnabled");

  CheckFolder(profile.GetString(kSectionSettings, kKeyLastFwPart));
  CheckFolder(profile.GetString(kSectionSettings, kKeyLastDataFile));
  CheckFolder(recentPath);

  CheckRecentList(profile, kSectionRecentPackages, recentPath);
  CheckRecentList(profile, kSectionRecentParts, recentPath);

  MacSettings settings;
  CheckMacSettings(engine, profile, settings);
  // With no valid ranges in the profile, this one still gives CheckNormalize an address it can
  // accept, such as 001B2C000001.
  if (settings.ranges.empty()) settings.ranges.push_back({"00", "1B", "2C"});
  CheckNormalize(typedMac, separator, settings.ranges);
  return 0;
}
