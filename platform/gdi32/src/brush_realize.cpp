// Brushes realised for a destination surface: solid values, hatch and pattern tiles.
#include <algorithm>
#include <cstring>

#include "pixel_translate.h"

namespace winplat::gdi {
namespace {

// 8 x 8 hatch tiles, one byte per row, bit 7 = column 0.
const uint8_t kHatches[6][8] = {
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

RealizedBrush::RealizedBrush(const BrushSpec &brush, const Surface &dest, const DrawColors &colors)
    : workBytes_(WorkBytes(dest.bitsPerPixel)) {
  int bpp = dest.bitsPerPixel;
  switch (brush.style) {
    case BrushSpec::Style::kNull: null_ = true; return;
    case BrushSpec::Style::kSolid:
      solid_ = true;
      solidValue_ = WorkValue(bpp, ColorToPixel(dest, brush.color & 0xFFFFFF));
      tile_.resize(static_cast<size_t>(workBytes_));
      StoreWork(tile_.data(), workBytes_, solidValue_);
      return;
    case BrushSpec::Style::kHatch: {
      width_ = height_ = 8;
      int hatch = (brush.hatch >= 0 && brush.hatch <= 5) ? brush.hatch : 0;
      uint32_t fore = WorkValue(bpp, ColorToPixel(dest, brush.color & 0xFFFFFF));
      uint32_t back = WorkValue(bpp, ColorToPixel(dest, colors.bkColor & 0xFFFFFF));
      tile_.resize(64 * static_cast<size_t>(workBytes_));
      if (colors.transparentBk) mask_.resize(64);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = (kHatches[hatch][y] >> (7 - x)) & 1;
          StoreWork(tile_.data() + static_cast<size_t>(y * 8 + x) * workBytes_, workBytes_, on ? fore : back);
          if (!mask_.empty()) mask_[static_cast<size_t>(y * 8 + x)] = on ? 1 : 0;
        }
      return;
    }
    case BrushSpec::Style::kPattern: break;
  }
  if (!brush.pattern || brush.pattern->width <= 0 || brush.pattern->height <= 0) {
    null_ = true;
    return;
  }
  const Surface &pattern = *brush.pattern;
  width_ = pattern.width;
  height_ = pattern.height;
  SourceColors sc;
  sc.monochromeSource = brush.patternMonochrome;
  sc.foreground = colors.textColor;
  sc.background = colors.bkColor;
  sc.sourceBackground = colors.bkColor;
  PixelTranslator translator(pattern, dest, sc);
  tile_.resize(static_cast<size_t>(width_) * height_ * workBytes_);
  for (int y = 0; y < height_; ++y)
    translator.Row(y, 0, nullptr, width_, tile_.data() + static_cast<size_t>(y) * width_ * workBytes_);
}

void RealizedBrush::FillRow(int y, int x, int count, POINT origin, uint8_t *work, uint8_t *mask) const {
  if (solid_) {
    FillWork(work, count, workBytes_, solidValue_);
    if (mask) std::memset(mask, 1, static_cast<size_t>(count));
    return;
  }
  if (null_) return;
  int ty = Mod(y - origin.y, height_);
  int tx = Mod(x - origin.x, width_);
  const uint8_t *tileRow = tile_.data() + static_cast<size_t>(ty) * width_ * workBytes_;
  const uint8_t *maskRow = mask_.empty() ? nullptr : mask_.data() + static_cast<size_t>(ty) * width_;
  int done = 0;
  while (done < count) {
    int n = std::min(width_ - tx, count - done);
    std::memcpy(work + static_cast<size_t>(done) * workBytes_, tileRow + static_cast<size_t>(tx) * workBytes_,
                static_cast<size_t>(n) * workBytes_);
    if (mask) {
      if (maskRow) std::memcpy(mask + done, maskRow + tx, static_cast<size_t>(n));
      else std::memset(mask + done, 1, static_cast<size_t>(n));
    }
    done += n;
    tx = 0;
  }
}

}  // namespace winplat::gdi
