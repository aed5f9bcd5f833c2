// 8-bit texts of scanner records and package files are Windows-1252; the engine uses UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellamar {

std::string Cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 form become '?'.
std::string Utf8ToCp1252(std::string_view text);
// The 8-bit text at the start of a field of `size` bytes: up to its first zero byte, never past
// the field. Converted to UTF-8.
std::string FieldText(const uint8_t* field, size_t size);

}  // namespace pellamar
