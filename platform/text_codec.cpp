// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252; they map to the C1
// code points of the same value (U+0081 ...) and back, so that any byte string survives a round
// trip (serial numbers and vendor texts are read from a scanner and written back).
#include "platform/text_codec.h"

#include <cstring>

#include "platform/utf8.h"

namespace pellamar {

namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xA0) {
      AppendUtf8(out, kHighControls[byte - 0x80]);
    } else {
      AppendUtf8(out, byte);
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    size_t length = DecodeUtf8(text, pos, cp);
    if (length == 0) {
      // A byte that starts no valid sequence stands for one unknown character.
      out += '?';
      ++pos;
      continue;
    }
    out += ToCp1252(cp);
    pos += length;
  }
  return out;
}

std::string FieldText(const uint8_t* field, size_t size) {
  if (field == nullptr || size == 0) return {};
  const void* zero = std::memchr(field, 0, size);
  const size_t length =
      zero == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(zero) - field);
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field), length));
}

}  // namespace pellamar
