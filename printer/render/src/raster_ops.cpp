// In-place operations on 8-bit gray pages (255 white): turns, mirror, negative, centring, border.
#include "raster.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

bool Valid(const void *p, LONG w, LONG h) { return p && w > 0 && h > 0; }

std::unique_ptr<BYTE[]> Scratch(size_t bytes) {
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[bytes]);
}

constexpr LONG kTile = 64;

}  // namespace

BOOL RotatePage90(BYTE *buffer, LONG width, LONG height, BOOL clockwise) {
  if (!Valid(buffer, width, height)) return FALSE;
  const size_t w = size_t(width), h = size_t(height);
  auto out = Scratch(w * h);
  if (!out) return FALSE;
  // The result is height pixels wide; tiles keep both sides in cache.
  for (size_t y0 = 0; y0 < h; y0 += kTile)
    for (size_t x0 = 0; x0 < w; x0 += kTile) {
      size_t y1 = std::min(h, y0 + kTile), x1 = std::min(w, x0 + kTile);
      for (size_t y = y0; y < y1; ++y) {
        const BYTE *src = buffer + y * w;
        if (clockwise)
          for (size_t x = x0; x < x1; ++x) out[x * h + (h - 1 - y)] = src[x];
        else
          for (size_t x = x0; x < x1; ++x) out[(w - 1 - x) * h + y] = src[x];
      }
    }
  std::memcpy(buffer, out.get(), w * h);
  return TRUE;
}

BOOL RotatePage180(BYTE *buffer, LONG width, LONG height) {
  if (!Valid(buffer, width, height)) return FALSE;
  std::reverse(buffer, buffer + size_t(width) * size_t(height));
  return TRUE;
}

BOOL MirrorPage(BYTE *buffer, LONG width, LONG height) {
  if (!Valid(buffer, width, height)) return FALSE;
  for (LONG y = 0; y < height; ++y) {
    BYTE *row = buffer + size_t(y) * size_t(width);
    std::reverse(row, row + width);
  }
  return TRUE;
}

BOOL InvertPage(BYTE *buffer, LONGLONG byteCount) {
  if (!buffer || byteCount <= 0) return FALSE;
  for (LONGLONG i = 0; i < byteCount; ++i) buffer[i] = BYTE(255 - buffer[i]);
  return TRUE;
}

BOOL CenterVertically(const BYTE *source, LONG rowBytes, LONG sourceRows, BYTE *target, LONG targetRows) {
  if (!Valid(source, rowBytes, sourceRows) || !Valid(target, rowBytes, targetRows) || targetRows < sourceRows)
    return FALSE;
  std::memset(target, 255, size_t(rowBytes) * size_t(targetRows));
  size_t start = size_t((targetRows - sourceRows) / 2);
  std::memcpy(target + start * size_t(rowBytes), source, size_t(rowBytes) * size_t(sourceRows));
  return TRUE;
}

BOOL CenterHorizontally(const BYTE *source, LONG sourceRowBytes, LONG rows, BYTE *target, LONG targetRowBytes) {
  if (!Valid(source, sourceRowBytes, rows) || !Valid(target, targetRowBytes, rows) ||
      targetRowBytes < sourceRowBytes)
    return FALSE;
  std::memset(target, 255, size_t(targetRowBytes) * size_t(rows));
  size_t offset = size_t((targetRowBytes - sourceRowBytes) / 2);
  for (LONG y = 0; y < rows; ++y)
    std::memcpy(target + size_t(y) * size_t(targetRowBytes) + offset, source + size_t(y) * size_t(sourceRowBytes),
                size_t(sourceRowBytes));
  return TRUE;
}

LONG RowBytes(LONG width, ULONG bitmapFormat) {
  constexpr ULONG kBmf1Bpp = 1, kBmf24Bpp = 4;
  if (bitmapFormat == kBmf1Bpp) return width / 8;
  if (bitmapFormat == kBmf24Bpp) return width * 3;
  return width;
}

BOOL DrawPageBorder(BYTE *buffer, LONG rowBytes, LONG rows, LONG inset, LONG thickness, LONG style, BYTE value) {
  if (!Valid(buffer, rowBytes, rows) || inset < 1 || inset > 100 || thickness < 1 || thickness > 50 || style != 1)
    return FALSE;
  const LONG n = inset, t = thickness, w = rowBytes, h = rows;
  // A frame that does not fit the buffer is refused rather than drawn outside it.
  if (w < 2 * (n + t) || h < 2 * (n + t)) return FALSE;
  auto fill = [&](LONG y, LONG x0, LONG x1) { std::memset(buffer + size_t(y) * size_t(w) + x0, value, size_t(x1 - x0 + 1)); };
  for (LONG y = n; y <= n + t - 1; ++y) fill(y, n, w - n - 1);
  for (LONG y = n + t; y <= h - n - t - 1; ++y) {
    fill(y, n, n + t - 1);
    fill(y, w - n - t, w - n - 1);
  }
  for (LONG y = h - n - t; y <= h - n - 1; ++y) fill(y, n, w - n - 1);
  return TRUE;
}
