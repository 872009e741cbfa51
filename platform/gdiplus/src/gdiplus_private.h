// The bitmap behind GpImage/GpBitmap and the codecs that read and write it.
#pragma once

#include <cstdint>
#include <vector>

#include "gdiplus.h"

namespace Gdiplus {

// Pixels top-down, rows padded to 4 bytes: indexed formats hold palette indices, 24 bits B,G,R,
// 32 bits B,G,R,A.
struct GpImage {
  UINT width = 0;
  UINT height = 0;
  PixelFormat format = PixelFormatUndefined;
  UINT bits = 0;
  size_t stride = 0;
  std::vector<BYTE> pixels;
  std::vector<uint32_t> palette;  // 0xAARRGGBB
  REAL dpiX = 96.0f;
  REAL dpiY = 96.0f;
  virtual ~GpImage() = default;

  const BYTE *Row(UINT y) const { return pixels.data() + y * stride; }
  BYTE *Row(UINT y) { return pixels.data() + y * stride; }
  uint32_t Pixel(UINT x, UINT y) const;  // 0xAARRGGBB
};
struct GpBitmap : GpImage {};

}  // namespace Gdiplus

namespace gdiplus_impl {

using Gdiplus::GpImage;

bool Started();
// Sets the geometry of |image| and allocates its pixels; false when too large.
bool Allocate(GpImage *image, UINT width, UINT height, Gdiplus::PixelFormat format);
UINT BitsOf(Gdiplus::PixelFormat format);

// Codecs: encoded bytes into |out|; false when the image cannot be encoded.
bool EncodeBmp(const GpImage &image, std::vector<BYTE> *out);
bool EncodeJpeg(const GpImage &image, int quality, std::vector<BYTE> *out);
bool EncodePng(const GpImage &image, std::vector<BYTE> *out);

// One RGB row of the image (3 bytes a pixel, red first).
void RowToRgb(const GpImage &image, UINT y, BYTE *rgb);

}  // namespace gdiplus_impl
