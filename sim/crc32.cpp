// Slicing by four: a part of a gigabyte is checked at memory speed, not byte by byte.
#include "sim/crc32.h"

#include <array>

namespace qelsim {

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 4>;

Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // This is the bit-reversed form of the polynomial, so the register shifts right and bit 0
    // decides whether to fold it in.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    // Table s advances the entry of table s - 1 by one more zero byte, which is why t[0] must be
    // complete before this loop starts.
    for (int s = 1; s < 4; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

const Tables& Table() {
  static const Tables tables = MakeTables();
  return tables;
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  const Tables& t = Table();
  // The inversion here undoes the one on return, so a result can be fed back in as the next
  // piece's crc.
  uint32_t c = ~crc;
  while (size >= 4) {
    c ^= uint32_t{data[0]} | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) |
         (uint32_t{data[3]} << 24);
    // The earliest byte sits in the low bits and has three bytes after it, hence t[3]; the last
    // has none, hence t[0].
    c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
    data += 4;
    size -= 4;
  }
  while (size-- > 0) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace qelsim
