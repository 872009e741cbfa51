// RotationImg: quarter and half turns of 1-, 8- and 24-bit images, in tiles for the cache.
#include <cstring>

#include "pixtune_private.h"

using namespace pixtune;

namespace {

constexpr int kTile = 64;

bool Bit(const uint8_t *row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void SetBit(uint8_t *row, int x, bool on) {
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  row[x >> 3] = on ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
}

// Destination pixel (dx, dy) of source pixel (x, y): 90: (y, W-1-x); 270: (H-1-y, x); 180: (W-1-x, H-1-y).
template <int Bytes>
void Turn(int angle, const PixtuneImage &s, const uint8_t *src, const PixtuneImage &d, uint8_t *dst) {
  const int w = s.width, h = s.height;
  for (int ty = 0; ty < h; ty += kTile)
    for (int tx = 0; tx < w; tx += kTile) {
      int ey = ty + kTile < h ? ty + kTile : h, ex = tx + kTile < w ? tx + kTile : w;
      for (int y = ty; y < ey; ++y) {
        const uint8_t *in = Row(s, src, y);
        for (int x = tx; x < ex; ++x) {
          int dx, dy;
          if (angle == 90) {
            dx = y;
            dy = w - 1 - x;
          } else if (angle == 270) {
            dx = h - 1 - y;
            dy = x;
          } else {
            dx = w - 1 - x;
            dy = h - 1 - y;
          }
          std::memcpy(Row(d, dst, dy) + static_cast<int64_t>(dx) * Bytes, in + static_cast<int64_t>(x) * Bytes, Bytes);
        }
      }
    }
}

void TurnBits(int angle, const PixtuneImage &s, const uint8_t *src, const PixtuneImage &d, uint8_t *dst) {
  const int w = s.width, h = s.height;
  for (int y = 0; y < h; ++y) {
    const uint8_t *in = Row(s, src, y);
    for (int x = 0; x < w; ++x) {
      int dx = angle == 90 ? y : angle == 270 ? h - 1 - y : w - 1 - x;
      int dy = angle == 90 ? w - 1 - x : angle == 270 ? x : h - 1 - y;
      SetBit(Row(d, dst, dy), dx, Bit(in, x));
    }
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int RotationImg(int angle, const PixtuneImage *source,
                                                                 const uint8_t *sourceData,
                                                                 const PixtuneImage *destination,
                                                                 uint8_t *destinationData) {
  if (angle != 90 && angle != 180 && angle != 270) return PIXTUNE_BAD_ARGUMENT;
  if (int e = Check(source, sourceData, true, true, true)) return e;
  if (int e = Check(destination, destinationData, true, true, true)) return e;
  const PixtuneImage &s = *source, &d = *destination;
  bool quarter = angle != 180;
  if (d.bitsPerPixel != s.bitsPerPixel || d.width != (quarter ? s.height : s.width) ||
      d.height != (quarter ? s.width : s.height))
    return PIXTUNE_BAD_ARGUMENT;
  if (s.width == 0 || s.height == 0) return PIXTUNE_OK;
  // Padding bits of 1-bit rows start clear, whatever the buffer held.
  if (s.bitsPerPixel == 1)
    for (int y = 0; y < d.height; ++y) std::memset(Row(d, destinationData, y), 0, RowBytes(d));
  switch (s.bitsPerPixel) {
    case 1:
      TurnBits(angle, s, sourceData, d, destinationData);
      break;
    case 8:
      Turn<1>(angle, s, sourceData, d, destinationData);
      break;
    default:
      Turn<3>(angle, s, sourceData, d, destinationData);
  }
  return PIXTUNE_OK;
}
