// Conversion of one surface's pixels into the work format of another (the engine's colour rules).
#pragma once

#include <vector>

#include "winplat/raster.h"

namespace winplat::gdi {

// Channel layout of a 16 or 32 bpp format.
struct ChannelLayout {
  int shift[3] = {0, 0, 0};  // red, green, blue
  int bits[3] = {0, 0, 0};
  uint32_t mask[3] = {0, 0, 0};
};
ChannelLayout LayoutOf(const Surface &surface);
COLORREF DecodePacked(const ChannelLayout &layout, uint32_t value);
uint32_t EncodePacked(const ChannelLayout &layout, COLORREF color);

// A raw value as a work value (1 bpp: 0x00 or 0xFF).
constexpr uint32_t WorkValue(int bitsPerPixel, uint32_t raw) {
  return bitsPerPixel == 1 ? (raw ? 0xFFu : 0u) : raw;
}
void StoreWork(uint8_t *work, int workBytes, uint32_t value);
uint32_t LoadWork(const uint8_t *work, int workBytes);

// Source pixels -> destination work pixels.
//  - same format and colour table: the raw values;
//  - a monochrome device bitmap into colour: 0 -> foreground, 1 -> background;
//  - colour into 1 bpp: pixels equal to the source background become 1, others 0 (or, with
//    |nearestMono|, the nearest of the two colours);
//  - otherwise colour by colour, indexed destinations taking the nearest entry.
class PixelTranslator {
 public:
  PixelTranslator(const Surface &source, const Surface &dest, const SourceColors &colors, bool nearestMono = false);
  // True when source pixels are copied as they are (the work row equals the source row bytes
  // for 8 bpp and more).
  bool IsRaw() const { return mode_ == Mode::kRaw; }
  // Work pixels for source row |y|: columns xs[0..count) or, with xs == nullptr, x0..x0+count.
  void Row(int y, int x0, const int *xs, int count, uint8_t *work) const;
  // The destination work value of one raw source value.
  uint32_t Translate(uint32_t raw) const;

 private:
  enum class Mode { kRaw, kTable, kToMono, kPacked };
  const Surface &source_;
  const Surface &dest_;
  Mode mode_ = Mode::kPacked;
  int workBytes_ = 1;
  std::vector<uint32_t> table_;
  uint32_t backgroundRaw_ = 0;
  ChannelLayout sourceLayout_;
  ChannelLayout destLayout_;
  bool destIndexed_ = false;
  mutable std::vector<uint32_t> cacheKey_;
  mutable std::vector<uint32_t> cacheValue_;
};

}  // namespace winplat::gdi
