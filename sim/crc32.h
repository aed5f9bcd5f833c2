// CRC-32 (the polynomial of zip and PNG) computed piecewise over a stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelsim {

// Start with crc 0; feed the pieces in order; the result after the last piece is the checksum.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace qelsim
