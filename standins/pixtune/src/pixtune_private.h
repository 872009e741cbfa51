// Shared pieces of the image-effect library: descriptor checks and tone tables.
#pragma once

#include <array>
#include <cstdint>

#include "pixtune.h"

namespace pixtune {

using Table = std::array<uint8_t, 256>;

// PIXTUNE_OK when |image| and |data| describe rows the call may touch, with a depth among
// the |depths| bits (1 << bits... as a small set: pass 1, 8, 24 flags).
int Check(const PixtuneImage *image, const void *data, bool allow1, bool allow8, bool allow24);
inline int RowBytes(const PixtuneImage &image) {
  return static_cast<int>((static_cast<int64_t>(image.width) * image.bitsPerPixel + 7) / 8);
}
inline uint8_t *Row(const PixtuneImage &image, uint8_t *data, int y) {
  return data + static_cast<int64_t>(y) * image.bytesPerRow;
}
inline const uint8_t *Row(const PixtuneImage &image, const uint8_t *data, int y) {
  return data + static_cast<int64_t>(y) * image.bytesPerRow;
}
inline uint8_t Gray(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8); }

// The preset curve's value at |tone| (preset 4 gives 256 at 0; others stay in 0..255).
int PresetCurve(int preset, int tone);
Table PresetTable(int preset);
Table BrightContrastTable(int brightness, int contrast);
Table Compose(const Table &first, const Table &then);
// Applies one table to all channels, or per channel to 24-bit pixels.
void ApplyTable(const PixtuneImage &image, uint8_t *data, const Table &all);
void ApplyTables(const PixtuneImage &image, uint8_t *data, const Table &red, const Table &green, const Table &blue);

bool GrayPreviewFlag();

}  // namespace pixtune
