// The raster engine's building blocks, shared by GDI and the printer-driver engine: pixel access
// and colour conversion for 1/4/8/16/24/32-bit surfaces, regions (clipping), brushes realised
// for a surface, and the blit core (copy, stretch, flip, ROP3, colour keys, alpha, coverage).
#pragma once

#include <memory>
#include <vector>

#include "gdi.h"
#include "rop3.h"

namespace winplat::gdi {

// ---- Surfaces and pixels -------------------------------------------------------------------

constexpr int DibStride(int width, int bitsPerPixel) {
  return static_cast<int>(((int64_t{width} * bitsPerPixel + 31) / 32) * 4);
}
constexpr bool IsSurfaceFormat(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
         bitsPerPixel == 24 || bitsPerPixel == 32;
}
// Bytes a pixel takes in a work row: 1, 4 and 8 bpp one byte (1 bpp as 0x00 or 0xFF), else bpp / 8.
constexpr int WorkBytes(int bitsPerPixel) { return bitsPerPixel <= 8 ? 1 : bitsPerPixel / 8; }

// Gives |surface| its own zeroed pixels (stride 0: DWORD-aligned rows); false when the size is
// zero, negative or above the engine's limit (1 GiB).
[[nodiscard]] bool AllocateSurface(Surface *surface, int width, int height, int bitsPerPixel, int stride = 0);
// The masks a 16 or 32 bpp surface uses (its own, or the 5-5-5 / 8-8-8 defaults).
void SurfaceMasks(const Surface &surface, uint32_t masks[3]);
// Gray (entry i = i * 255 / (n - 1)) and default colour tables.
std::vector<RGBQUAD> GrayPalette(int entries);
std::vector<RGBQUAD> DefaultPalette(int bitsPerPixel);

// Raw values: a palette index for 1/4/8 bpp, the packed value for 16/24/32 bpp.
uint32_t ReadPixel(const Surface &surface, int x, int y);
void WritePixel(Surface &surface, int x, int y, uint32_t value);
COLORREF PixelToColor(const Surface &surface, uint32_t value);
uint32_t ColorToPixel(const Surface &surface, COLORREF color);  // indexed: nearest entry
int NearestPaletteIndex(const std::vector<RGBQUAD> &palette, COLORREF color);

// |count| pixels of row |y| from |x| unpacked into work bytes, and packed back.
void UnpackRow(const Surface &surface, int y, int x, int count, uint8_t *work);
void PackRow(Surface &surface, int y, int x, int count, const uint8_t *work);
// |count| copies of a raw value in work format; with |mask|, only where mask[i] is non-zero.
void FillWork(uint8_t *work, int count, int workBytes, uint32_t value);
void PackRowMasked(Surface &surface, int y, int x, int count, const uint8_t *work, const uint8_t *mask);

// A copy of |source| with its own top-down pixels, in the same format.
std::shared_ptr<Surface> CopySurface(const Surface &source);
// Converts every pixel of |source| into a new surface of |bitsPerPixel| (with |palette| for
// 1/4/8 bpp; empty: the default table), colour by colour.
std::shared_ptr<Surface> ConvertSurface(const Surface &source, int bitsPerPixel, const std::vector<RGBQUAD> &palette);

// ---- Regions -------------------------------------------------------------------------------

struct Span {
  int y;
  int left;
  int right;  // exclusive
};

// A set of pixels as non-overlapping rectangles in y-x bands: sorted by top, then left; the
// rectangles of one band share top and bottom.
class Region {
 public:
  Region() = default;
  explicit Region(const RECT &rect);
  // The union of |spans| (one row each, in any order).
  static Region FromSpans(std::vector<Span> spans);

  bool IsEmpty() const { return rects_.empty(); }
  const std::vector<RECT> &Rects() const { return rects_; }
  RECT Bounds() const;
  int Type() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  bool Contains(int x, int y) const;
  bool Intersects(const RECT &rect) const;
  void Offset(int dx, int dy);
  // x -> width - x (a mirrored DC's coordinates)
  Region MirroredX(int width) const;
  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF
  Region Combine(const Region &other, int mode) const;
  Region Intersect(const RECT &rect) const { return Combine(Region(rect), RGN_AND); }
  bool operator==(const Region &other) const;

 private:
  std::vector<RECT> rects_;
};

// ---- Brushes -------------------------------------------------------------------------------

// A brush as the engine needs it, independent of any surface.
struct BrushSpec {
  enum class Style { kNull, kSolid, kHatch, kPattern };
  Style style = Style::kSolid;
  COLORREF color = 0;  // solid and hatch lines
  int hatch = 0;       // HS_*
  std::shared_ptr<const Surface> pattern;
  bool patternMonochrome = false;  // a 1 bpp device bitmap: 0 -> text colour, 1 -> background
};

// What a drawing call takes from its DC.
struct DrawColors {
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  bool transparentBk = false;  // hatch backgrounds are left alone
};

// A brush realised for one destination format: a tile of work pixels and, for transparent
// hatch backgrounds, a mask of the pixels it paints.
class RealizedBrush {
 public:
  RealizedBrush(const BrushSpec &brush, const Surface &dest, const DrawColors &colors);
  bool IsNull() const { return null_; }
  bool IsSolid() const { return solid_; }
  uint32_t SolidValue() const { return solidValue_; }
  bool HasMask() const { return !mask_.empty(); }
  // Work pixels for dest row y, columns x..x+count, the tile anchored at |origin|.
  void FillRow(int y, int x, int count, POINT origin, uint8_t *work, uint8_t *mask) const;

 private:
  bool null_ = false;
  bool solid_ = false;
  uint32_t solidValue_ = 0;
  int width_ = 1;
  int height_ = 1;
  int workBytes_ = 1;
  std::vector<uint8_t> tile_;
  std::vector<uint8_t> mask_;
};

// ---- Blits ---------------------------------------------------------------------------------

// How source pixels become destination pixels.
struct SourceColors {
  bool monochromeSource = false;             // a 1 bpp device bitmap: 0 -> foreground, 1 -> background
  COLORREF foreground = 0;                    // destination DC's text colour
  COLORREF background = RGB(255, 255, 255);  // destination DC's background colour
  COLORREF sourceBackground = RGB(255, 255, 255);  // colour -> monochrome: this colour gives 1
};

struct BlitRequest {
  Surface *dest = nullptr;
  RECT destRect{};                  // surface coordinates, left <= right, top <= bottom
  const Surface *source = nullptr;  // nullptr when the ROP takes no source
  RECT sourceRect{};                // normalised; a different size stretches
  bool mirrorX = false;             // the source runs right to left across destRect
  bool mirrorY = false;
  SourceColors colors;
  const RealizedBrush *brush = nullptr;  // nullptr when the ROP takes no pattern
  POINT brushOrigin{0, 0};
  uint8_t rop = 0xCC;  // ROP3 index
  int stretchMode = COLORONCOLOR;
  const Region *clip = nullptr;  // surface coordinates; nullptr: the whole surface
  bool colorKey = false;         // TransparentBlt: source pixels of keyColor are not drawn
  COLORREF keyColor = 0;
};
// Source pixels outside the source surface are not drawn. Overlapping copies within one
// surface work. False only for a request that makes no sense (no destination).
bool RasterBlit(const BlitRequest &request);

// Per-pixel or constant alpha (BLENDFUNCTION), stretched by nearest pixel.
bool RasterAlphaBlend(Surface &dest, const RECT &destRect, const Surface &source, const RECT &sourceRect,
                      BLENDFUNCTION blend, const Region *clip);

// Blends |color| through an 8-bit coverage mask at |box| (box size = mask size). 1 bpp
// surfaces take pixels of coverage >= 128.
void RasterBlendCoverage(Surface &dest, const RECT &box, const uint8_t *coverage, int coverageStride,
                         COLORREF color, const Region *clip);

}  // namespace winplat::gdi
