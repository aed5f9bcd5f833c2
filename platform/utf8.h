// Walking UTF-8 texts: the one place that knows how a character is encoded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellamar {

// Decodes the well-formed UTF-8 sequence at text[pos] into cp and answers its length in bytes;
// 0 when the bytes there are not one (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, a value above U+10FFFF). pos must lie inside text.
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& cp);

// Appends the UTF-8 form of cp (at most U+FFFF is enough for the 8-bit code page).
void AppendUtf8(std::string& out, char32_t cp);

// Bytes of the character that starts at text[pos]: its first byte and the continuation bytes
// that follow, so that cutting after it never splits a character, whatever the text holds.
size_t Utf8CharacterSize(std::string_view text, size_t pos);

// Characters of text, counted by their first bytes.
size_t Utf8CharacterCount(std::string_view text);

// The last `count` characters of text (all of it when shorter).
std::string_view LastUtf8Characters(std::string_view text, size_t count);

// The character at 0-based index `index` of a well-formed text; 0 when the text is shorter or
// that character is malformed.
char32_t Utf8CharacterAt(std::string_view text, size_t index);

}  // namespace pellamar
