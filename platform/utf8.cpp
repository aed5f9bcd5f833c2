/*
 * Decodes, encodes and steps through UTF-8 in byte strings, with no shared state. Decoding is
 * strict and checks the whole sequence, while counting and cutting look only at which bytes are
 * continuation bytes, so they also work on malformed text. Lookup by index joins the two: it steps
 * leniently, then decodes strictly.
 */
#include "platform/utf8.h"

namespace pellamar {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuationByte(static_cast<char>(byte(i)))) return 0;
    // Each byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // E0 80 80 decodes to 0, below min 0x800, and is refused as overlong. cp is already overwritten
  // by then, so callers must test the returned length first.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8CharacterSize(std::string_view text, size_t pos) {
  // The first byte counts unseen, so the size is at least 1 and loops that step by it always move
  // on.
  size_t end = pos + 1;
  while (end < text.size() && IsContinuationByte(text[end])) ++end;
  return end - pos;
}

size_t Utf8CharacterCount(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += IsContinuationByte(c) ? 0 : 1;
  return count;
}

std::string_view LastUtf8Characters(std::string_view text, size_t count) {
  size_t start = text.size();
  while (start > 0 && count > 0) {
    --start;
    if (!IsContinuationByte(text[start])) --count;
  }
  return text.substr(start);
}

char32_t Utf8CharacterAt(std::string_view text, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < text.size(); ++i) pos += Utf8CharacterSize(text, pos);
  if (pos >= text.size()) return 0;
  char32_t cp = 0;
  return DecodeUtf8(text, pos, cp) == 0 ? 0 : cp;
}

}  // namespace pellamar
