// Conversion between the UTF-8 of config and state files and the 8-bit texts of scanner records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qelsim {

std::string Cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 form become '?', and so does each byte that starts no
// well-formed UTF-8 sequence (decoding goes on at the next byte).
std::string Utf8ToCp1252(std::string_view text);
// The 8-bit text at the start of a field: up to its first zero byte, never past `size`.
std::string FieldText(const uint8_t* field, size_t size);
// Puts UTF-8 `text` as 8-bit text into a zero-filled field of `size` bytes; at most size - 1
// characters when `terminated`, else up to size.
void PutField(uint8_t* field, size_t size, std::string_view text, bool terminated = true);

}  // namespace qelsim
