// The ternary raster operations: all 256 boolean functions of pattern, source and destination,
// applied to rows of pixel bytes. Shared by the GDI raster engine and the printer-driver engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../windef.h"

namespace winplat::gdi {

// The operation index of a ROP3 code (0x00CC0020 -> 0xCC); bit (p * 4 + s * 2 + d) of the
// index is the result for pattern bit p, source bit s and destination bit d.
constexpr uint8_t Rop3Index(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
constexpr bool Rop3UsesSource(uint8_t index) { return ((index >> 2) ^ index) & 0x33; }
constexpr bool Rop3UsesPattern(uint8_t index) { return ((index >> 4) ^ index) & 0x0F; }
constexpr bool Rop3UsesDest(uint8_t index) { return ((index >> 1) ^ index) & 0x55; }
constexpr int Rop3Bit(uint8_t index, int p, int s, int d) { return (index >> (p * 4 + s * 2 + d)) & 1; }

// The ROP3 index of a binary raster operation (R2_BLACK .. R2_WHITE) with the pen or brush as
// the pattern; 0xAA (leave the destination) for a value out of range.
constexpr uint8_t Rop2ToRop3(int rop2) {
  if (rop2 < 1 || rop2 > 16) return 0xAA;
  int table = rop2 - 1;  // bit (p * 2 + d)
  uint8_t index = 0;
  for (int i = 0; i < 8; ++i) {
    int p = i >> 2, d = i & 1;
    if ((table >> (p * 2 + d)) & 1) index |= static_cast<uint8_t>(1 << i);
  }
  return index;
}

// dst[i] = op(pat[i], src[i], dst[i]) bit by bit over |bytes| bytes. |src| and |pat| may be
// nullptr when the operation does not use them.
void Rop3Bytes(uint8_t index, uint8_t *dst, const uint8_t *src, const uint8_t *pat, size_t bytes);

}  // namespace winplat::gdi
