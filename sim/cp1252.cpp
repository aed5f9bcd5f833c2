// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1 code points of the same value and back, so
// any byte string written by the tool survives a round trip through the state file.
#include "sim/cp1252.h"

#include <algorithm>
#include <cstring>

namespace qelsim {

namespace {

constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char ToByte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Length of the well-formed UTF-8 sequence at text[pos], its value in cp; 0 for a stray or
// missing continuation byte, an overlong form, a surrogate or a value above U+10FFFF.
size_t DecodeSequence(std::string_view text, size_t pos, char32_t& cp) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x80 && c < 0xA0) {
      AppendUtf8(out, kHigh[c - 0x80]);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const size_t length = DecodeSequence(text, i, cp);
    if (length == 0) {
      // A byte that starts no well-formed sequence stands for one unknown character.
      out += '?';
      ++i;
      continue;
    }
    out += ToByte(cp);
    i += length;
  }
  return out;
}

std::string FieldText(const uint8_t* field, size_t size) {
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(field, 0, size));
  const size_t length = end ? static_cast<size_t>(end - field) : size;
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field), length));
}

void PutField(uint8_t* field, size_t size, std::string_view text, bool terminated) {
  std::memset(field, 0, size);
  const std::string bytes = Utf8ToCp1252(text);
  const size_t room = terminated ? size - 1 : size;
  std::memcpy(field, bytes.data(), std::min(room, bytes.size()));
}

}  // namespace qelsim
