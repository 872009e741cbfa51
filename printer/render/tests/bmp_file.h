// BMP files for watermark tests: 24-bit, bottom-up, with a BITMAPINFOHEADER.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <vector>

namespace rendertest {

inline void PutLE(std::vector<BYTE> &b, size_t at, unsigned v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = BYTE(v >> (8 * i));
}

// rgb(x, y) gives the pixel at column x of row y counted from the top, as {R, G, B}.
inline std::vector<BYTE> Bmp24(LONG w, LONG h, const std::function<std::array<BYTE, 3>(LONG, LONG)> &rgb) {
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  std::vector<BYTE> b(54 + stride * size_t(h), 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLE(b, 2, unsigned(b.size()), 4);
  PutLE(b, 10, 54, 4);
  PutLE(b, 14, 40, 4);
  PutLE(b, 18, unsigned(w), 4);
  PutLE(b, 22, unsigned(h), 4);
  PutLE(b, 26, 1, 2);
  PutLE(b, 28, 24, 2);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      std::array<BYTE, 3> c = rgb(x, y);
      BYTE *px = &b[54 + size_t(h - 1 - y) * stride + size_t(x) * 3];
      px[0] = c[2];
      px[1] = c[1];
      px[2] = c[0];
    }
  return b;
}

// Two by two pixels, top row first.
inline std::vector<BYTE> Bmp2x2(const BYTE (&rgb)[4][3]) {
  return Bmp24(2, 2, [&](LONG x, LONG y) {
    const BYTE *c = rgb[y * 2 + x];
    return std::array<BYTE, 3>{c[0], c[1], c[2]};
  });
}

}  // namespace rendertest
