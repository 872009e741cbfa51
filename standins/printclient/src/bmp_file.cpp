// BMP pages: uncompressed 1, 4, 8, 24 and 32-bit DIBs behind a BITMAPFILEHEADER, checked against
// the file's size before any pixel is read.
#include <cstdint>
#include <cstring>

#include "image_document.h"

namespace printclient {

namespace {

// Decodes a BMP held in memory into one top-down raster, gray or BGR, and appends it as a page.
// The little-endian helpers read header fields at fixed offsets. ReadBmp checks header, palette
// and pixel extent in that order, so its copy loop needs no bounds tests except on palette
// indices. A failed check sets the error text and leaves the page list as it was.
uint32_t Le32(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool ReadBmp(const std::vector<unsigned char> &file, std::vector<ImagePage> *pages, std::string *error) {
  const size_t size = file.size();
  const unsigned char *f = file.data();
  // 14 + 40 = 54 bytes cover the fixed-offset reads below, the last of which ends at byte 50, and
  // keep size - 14 from wrapping.
  if (size < 14 + 40 || f[0] != 'B' || f[1] != 'M') return *error = "bad BMP file (short header)", false;
  const uint32_t bitsAt = Le32(f + 10), headerSize = Le32(f + 14);
  if (headerSize < 40 || headerSize > size - 14) return *error = "bad BMP file (info header)", false;
  const int32_t width = int32_t(Le32(f + 18)), signedHeight = int32_t(Le32(f + 22));
  const uint16_t planes = Le16(f + 26), bpp = Le16(f + 28);
  const uint32_t compression = Le32(f + 30);
  const int32_t ppmX = int32_t(Le32(f + 38)), ppmY = int32_t(Le32(f + 42));
  uint32_t colours = Le32(f + 46);
  if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return *error = "bad BMP file (bit depth " + std::to_string(bpp) + ")", false;
  if (compression != 0 && !(compression == 3 && bpp == 32)) return *error = "BMP compression is not supported", false;
  // Bit fields are read only in the usual 8-8-8 layout (the masks sit right after the 40 bytes).
  if (compression == 3 && (size < 66 || Le32(f + 54) != 0xFF0000 || Le32(f + 58) != 0xFF00 || Le32(f + 62) != 0xFF))
    return *error = "BMP bit fields are not supported", false;
  // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before the negation
  // below.
  if (width <= 0 || signedHeight == 0 || signedHeight == INT32_MIN) return *error = "bad BMP file (size)", false;
  const bool topDown = signedHeight < 0;
  const int32_t height = topDown ? -signedHeight : signedHeight;

  // The palette follows the header (a BI_BITFIELDS header of 40 bytes has its 3 masks first).
  size_t paletteAt = 14 + size_t(headerSize) + (compression == 3 && headerSize == 40 ? 12 : 0);
  if (bpp <= 8) {
    // Zero means a full palette, for example 16 entries at 4 bits.
    if (colours == 0) colours = 1u << bpp;
    if (colours > (1u << bpp)) return *error = "bad BMP file (palette)", false;
    if (paletteAt + size_t(colours) * 4 > size) return *error = "bad BMP file (palette past the end)", false;
  }
  ImagePage page;
  unsigned char *pixels = nullptr;
  // If each palette entry has equal blue, green and red, one channel holds the page without loss.
  bool gray = bpp <= 8;
  for (uint32_t i = 0; gray && i < colours; ++i) {
    const unsigned char *c = f + paletteAt + 4 * i;
    gray = c[0] == c[1] && c[1] == c[2];
  }
  if (!AllocateRaster(width, height, gray ? 1 : 3, &page.raster, &pixels))
    return *error = "BMP image too large", false;
  // File rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
  const size_t rowBytes = ((size_t(width) * bpp + 31) / 32) * 4;
  // Testing bitsAt first keeps size - bitsAt from wrapping.
  if (bitsAt > size || rowBytes * size_t(height) > size - bitsAt) return *error = "bad BMP file (pixels past the end)", false;

  for (int32_t y = 0; y < height; ++y) {
    // A positive height means the bottom row comes first: with 3 rows, y = 0 reads stored row 2.
    const unsigned char *src = f + bitsAt + rowBytes * size_t(topDown ? y : height - 1 - y);
    unsigned char *dst = pixels + size_t(y) * page.raster.stride;
    for (int32_t x = 0; x < width; ++x) {
      unsigned char b, g, r;
      if (bpp <= 8) {
        // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is byte 1 shifted right by
        // 5.
        unsigned index = bpp == 8 ? src[x] : bpp == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (src[x / 8] >> (7 - x % 8)) & 1;
        // An index beyond a short palette takes entry 0 instead of reading past the checked
        // entries.
        if (index >= colours) index = 0;
        const unsigned char *c = f + paletteAt + 4 * index;
        b = c[0], g = c[1], r = c[2];
      } else {
        const unsigned char *p = src + size_t(x) * (bpp / 8);
        b = p[0], g = p[1], r = p[2];
      }
      if (gray) {
        dst[x] = b;
      } else {
        dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
      }
    }
  }
  // Pixels per metre times 0.0254 gives dots per inch: 11811 becomes about 300.
  if (ppmX > 0 && ppmY > 0) page.dpiX = ppmX * 0.0254, page.dpiY = ppmY * 0.0254;
  pages->push_back(std::move(page));
  return true;
}

}  // namespace printclient
