// RotationImg: quarter and half turns of 1-, 8- and 24-bit images, in tiles for the cache.
#include <cstring>

#include "pixtune_private.h"

using namespace pixtune;

namespace {

constexpr int kTile = 16;

bool Bit(const uint8_t *row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void SetBit(uint8_t *row, int x, bool on) {
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  row[x >> 3] = on ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
}

template <int Bytes>
inline void CopyPixel(uint8_t *out, const uint8_t *in) {
  out[0] = in[0];
  if constexpr (Bytes == 3) {
    out[1] = in[1];
    out[2] = in[2];
  }
}

// Quarter turns in tiles, each destination row written left to right: destination pixel
// (dx, dy) is source pixel (w-1-dy, dx) at 90 degrees and (dy, h-1-dx) at 270.
template <int Bytes, int Angle>
void TurnQuarter(const PixtuneImage &s, const uint8_t *src, const PixtuneImage &d, uint8_t *dst) {
  const int dw = d.width, dh = d.height;  // dw = source height, dh = source width
  const int64_t srcStride = s.bytesPerRow, dstStride = d.bytesPerRow;
  const int64_t step = Angle == 90 ? srcStride : -srcStride;
  for (int ty = 0; ty < dh; ty += kTile) {
    const int ey = ty + kTile < dh ? ty + kTile : dh;
    for (int tx = 0; tx < dw; tx += kTile) {
      const int n = (tx + kTile < dw ? tx + kTile : dw) - tx;
      for (int dy = ty; dy < ey; ++dy) {
        uint8_t *out = dst + dy * dstStride + static_cast<int64_t>(tx) * Bytes;
        const int64_t x = Angle == 90 ? s.width - 1 - dy : dy;
        const int64_t y0 = Angle == 90 ? tx : s.height - 1 - tx;
        const uint8_t *in = src + y0 * srcStride + x * Bytes;
        for (int k = 0; k < n; ++k, out += Bytes, in += step) CopyPixel<Bytes>(out, in);
      }
    }
  }
}

// Half turn: each destination row is a source row read backwards.
template <int Bytes>
void TurnHalf(const PixtuneImage &s, const uint8_t *src, const PixtuneImage &d, uint8_t *dst) {
  const int w = s.width, h = s.height;
  for (int y = 0; y < h; ++y) {
    const uint8_t *in = Row(s, src, y) + static_cast<int64_t>(w - 1) * Bytes;
    uint8_t *out = Row(d, dst, h - 1 - y);
    for (int x = 0; x < w; ++x, out += Bytes, in -= Bytes) CopyPixel<Bytes>(out, in);
  }
}

template <int Bytes>
void Turn(int angle, const PixtuneImage &s, const uint8_t *src, const PixtuneImage &d, uint8_t *dst) {
  if (angle == 180)
    TurnHalf<Bytes>(s, src, d, dst);
  else if (angle == 90)
    TurnQuarter<Bytes, 90>(s, src, d, dst);
  else
    TurnQuarter<Bytes, 270>(s, src, d, dst);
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
