#include "service/model_settings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/messages.h"
#include "engine/notify.h"
#include "platform/text_codec.h"
#include "platform/utf8.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr int32_t kModelBufferId = 0x90;
constexpr int32_t kMacBufferId = 0xF4;
constexpr char kModelTag[] = "#QEL_PRODUCTID#";
constexpr size_t kTagLength = sizeof kModelTag - 1;
// The written record is the tag followed by the record as the scanner answers it.
constexpr size_t kModelReadSize = 34;
constexpr size_t kModelWriteSize = kTagLength + kModelReadSize;
constexpr size_t kProductIdAt = kTagLength;
constexpr size_t kProductIdRoom = 16;
constexpr size_t kMacTextAt = kProductIdAt + kProductIdRoom;
constexpr size_t kMacTextRoom = 18;
constexpr char kUnsetMacText[] = "00.00.00.00.00.00";
constexpr size_t kMacTextLength = 17;
constexpr size_t kMacDigitsLength = 12;

// The decimal number a text starts with (blanks and a sign allowed before it), 0 when none;
// clamped to the int range.
int LeadingNumber(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = std::min<long long>(value * 10 + (text[pos] - '0'), INT_MAX);
  }
  return static_cast<int>(negative ? -value : value);
}

// Up to count bytes from pos; empty when pos lies past the end.
std::string Piece(const std::string& text, size_t pos, size_t count) {
  return pos < text.size() ? text.substr(pos, count) : std::string();
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsUpperHex(char32_t c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

// The characters of a UTF-8 text; false when it is malformed.
bool Characters(const std::string& text, std::u32string& out) {
  out.clear();
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8(text, pos, cp);
    if (length == 0) return false;
    out.push_back(cp);
    pos += length;
  }
  return true;
}

std::string FirstCharacters(const std::string& text, size_t count) {
  size_t pos = 0;
  for (size_t n = 0; n < count && pos < text.size(); ++n) pos += Utf8CharacterSize(text, pos);
  return text.substr(0, pos);
}

int HexValue(char32_t c) { return IsDigit(c) ? static_cast<int>(c - '0') : static_cast<int>(c - 'A' + 10); }

// The six address bytes of a text that NormalizeMacAddress accepted.
std::array<uint8_t, 6> AddressBytes(const std::string& text) {
  std::array<uint8_t, 6> address{};
  for (size_t i = 0; i < address.size(); ++i) {
    const char32_t high = Utf8CharacterAt(text, i * 3);
    const char32_t low = Utf8CharacterAt(text, i * 3 + 1);
    if (IsUpperHex(high) && IsUpperHex(low)) {
      address[i] = static_cast<uint8_t>(HexValue(high) * 16 + HexValue(low));
    }
  }
  return address;
}

std::string InvalidMacText(const std::vector<MacRange>& ranges) {
  std::string text =
      "Invalid MAC address!\r\n\r\nFormat is:\r\n\rXX-XX-XX-XX-XX-XX or\r\nXX:XX:XX:XX:XX:XX or\r\n"
      "XX.XX.XX.XX.XX.XX\r\n\r\nValid address ranges:\r\n";
  for (const MacRange& range : ranges) {
    text += "\r\n" + range[0] + "-" + range[1] + "-" + range[2] + "-XX-XX-XX";
  }
  return text;
}

// The dialog's entries as the scanner's model record and the selected entry give them.
ModelSettingsForm FormFromRecord(const DownloadEngine& engine, const ScannerEntry& entry,
                                 const std::string& productId8, const std::string& macText) {
  ModelSettingsForm form;
  form.keyboardSwitch = Cp1252ToUtf8(Piece(productId8, 0, 2));
  form.keyboardSwitchEnabled =
      engine.job == JobKind::kModelSettings || form.keyboardSwitch == "00";
  form.macAddress = EqualsIgnoringCase(macText, kUnsetMacText) ? std::string() : macText;
  form.macAddressEnabled = macText != kNoneText;
  if (entry.boardLetter != 0) {
    form.boardType = "SU" + Cp1252ToUtf8(std::string(1, static_cast<char>(entry.boardLetter)));
    form.boardTypeEnabled = false;
  } else {
    form.boardTypeEnabled = true;
  }
  // "KK-BBB-Vnn"; whatever the product id lacks keeps the values above.
  const size_t dash = productId8.find('-');
  if (dash != std::string::npos && dash > 0) {
    form.boardType = Cp1252ToUtf8(Piece(productId8, dash + 1, 3));
    const size_t second = productId8.find('-', dash + 1);
    if (second != std::string::npos) {
      form.variant = Cp1252ToUtf8(Piece(productId8, second + 1, 1));
      const std::string digits = Piece(productId8, second + 2, 2);
      form.revision =
          std::to_string(LeadingNumber(digits)) + " (" + Cp1252ToUtf8(digits) + "H)";
    }
  }
  return form;
}

// The error text of the first entry that fails its check, in the dialog's order; empty when all
// pass. Rewrites the MAC address text as NormalizeMacAddress does.
std::string FirstFailedCheck(const ScannerEntry& entry, ModelSettingsForm& form,
                             const MacSettings& mac) {
  const std::string& board = form.boardType;
  if (board.size() != 3 || board.compare(0, 2, "SU") != 0 || !IsUpperLetter(board[2])) {
    return "Invalid hardware type!";
  }
  if (form.variant.size() != 1 || !IsUpperLetter(form.variant[0])) return "Invalid hardware variant!";
  if (form.revision.empty() || !IsDigit(static_cast<unsigned char>(form.revision[0]))) {
    return "Invalid hardware revision!";
  }
  if (form.macAddressEnabled && !NormalizeMacAddress(entry, form.macAddress, mac.ranges)) {
    return InvalidMacText(mac.ranges);
  }
  const std::string& keyboard = form.keyboardSwitch;
  if (keyboard.size() != 2 || !IsUpperHex(static_cast<unsigned char>(keyboard[0])) ||
      !IsUpperHex(static_cast<unsigned char>(keyboard[1]))) {
    return "Invalid keyboard switch!";
  }
  return {};
}

}  // namespace

bool NormalizeMacAddress(const ScannerEntry& entry, std::string& text,
                         const std::vector<MacRange>& ranges) {
  std::u32string chars;
  if (!Characters(text, chars)) return false;
  std::array<std::u32string, 6> pairs;
  if (chars.size() == kMacDigitsLength) {
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = chars.substr(i * 2, 2);
  } else if (chars.size() == kMacTextLength) {
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (i > 0) {
        const char32_t separator = chars[i * 3 - 1];
        if (separator != ':' && separator != '.' && separator != '-') return false;
      }
      pairs[i] = chars.substr(i * 3, 2);
    }
  } else {
    return false;
  }

  std::string rewritten;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) AppendUtf8(rewritten, entry.macSeparator);
    for (char32_t c : pairs[i]) AppendUtf8(rewritten, c);
  }
  text = rewritten;

  for (const std::u32string& pair : pairs) {
    if (!IsUpperHex(pair[0]) || !IsUpperHex(pair[1])) return false;
  }
  // The pairs are plain ASCII now.
  auto pairText = [&](size_t i) {
    return std::string{static_cast<char>(pairs[i][0]), static_cast<char>(pairs[i][1])};
  };
  return std::any_of(ranges.begin(), ranges.end(), [&](const MacRange& range) {
    return pairText(0) == range[0] && pairText(1) == range[1] && pairText(2) == range[2];
  });
}

int ChangeModelSettings(DownloadEngine& engine, int32_t scannerId, JobChanges* changes) {
  ScanLibrary& lib = engine.scanLib();
  std::array<uint8_t, kModelWriteSize> record{};
  std::memcpy(record.data(), kModelTag, kTagLength);
  if (lib.scanReadBuffer(scannerId, record.data() + kProductIdAt, 1, kModelBufferId, 0,
                         static_cast<int32_t>(kModelReadSize)) != 0) {
    return 0;
  }
  const auto* idField = record.data() + kProductIdAt;
  const auto* idEnd = std::find(idField, idField + kProductIdRoom, 0);
  const std::string productId8(idField, idEnd);
  // In any other job only a scanner whose model is unset (keyboard switch only) asks.
  if (engine.job != JobKind::kModelSettings && productId8.size() != 2) return 0;

  ScannerEntry& entry = engine.SelectedEntry();
  ModelSettingsForm form = FormFromRecord(engine, entry, productId8,
                                          FieldText(record.data() + kMacTextAt, kMacTextRoom));
  // The ranges and the access code come from the profile; a bad value stops the job before the
  // dialog, so nothing is written.
  MacSettings mac;
  if (form.macAddressEnabled && !ReadMacSettings(engine, mac)) return -1;

  for (;;) {
    if (!engine.prompts().EditModelSettings(form)) return -2;
    const std::string error = FirstFailedCheck(entry, form, mac);
    if (error.empty()) break;
    engine.prompts().MessageBox(error, "", PromptIcon::Error, PromptButtons::Ok);
  }

  const std::string macText = FirstCharacters(form.macAddress, kMacTextLength);

  char productId[64];
  std::snprintf(productId, sizeof productId, "%s-%s-%s%02d", form.keyboardSwitch.c_str(),
                form.boardType.c_str(), form.variant.c_str(), LeadingNumber(form.revision));
  const std::string productIdOut = Utf8ToCp1252(productId).substr(0, kProductIdRoom - 1);
  std::memset(record.data() + kProductIdAt, 0, kModelReadSize);
  std::memcpy(record.data() + kProductIdAt, productIdOut.data(), productIdOut.size());
  std::memcpy(record.data() + kMacTextAt, kNoneText, std::strlen(kNoneText));
  if (lib.scanWriteBuffer(scannerId, record.data(), 1, kModelBufferId, 0,
                          static_cast<int32_t>(record.size())) != 0) {
    engine.messageText = "Write Product ID Error (" + LastAscText(lib, scannerId) + ")!";
    return -1;
  }
  if (changes != nullptr) changes->settings = true;

  if (form.macAddressEnabled) {
    const MacAddressRecord macRecord =
        BuildMacAddressRecord(AddressBytes(macText), mac.accessCode);
    if (lib.scanWriteBuffer(scannerId, macRecord.data(), 1, kMacBufferId, 0,
                            static_cast<int32_t>(macRecord.size())) != 0) {
      engine.messageText = "Write MAC Address Error (" + LastAscText(lib, scannerId) + ")!";
      return -1;
    }
    // The rebooted scanner is found again by its network page's MAC text. The entry follows the
    // written address only where the search took its text from that page; a scanner without the
    // page (or with no MAC text there) still reads as all zeros.
    if (entry.macAddressText != kNoMacAddressText) entry.macAddressText = macText;
  }

  if (engine.automaticMode) PostToWindow(engine, UM_SHOW_WINDOW, 0, 0);
  return 1;
}

}  // namespace pellamar
