// Test canvases: DIB sections selected into memory DCs, and reading their pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"

namespace gditest {

inline std::string Hex(COLORREF c) {
  char buf[16];
  snprintf(buf, sizeof(buf), "%06X", static_cast<unsigned>(c));
  return buf;
}

// A memory DC holding a DIB section of |width| x |height| at |bpp| (8 bpp: a gray table;
// 1 bpp: black and white).
class Canvas {
 public:
  Canvas(int width, int height, int bpp = 32, bool topDown = true) : width_(width), height_(height), bpp_(bpp) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto *bmi = reinterpret_cast<BITMAPINFO *>(info.data());
    bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi->bmiHeader.biWidth = width;
    bmi->bmiHeader.biHeight = topDown ? -height : height;
    bmi->bmiHeader.biPlanes = 1;
    bmi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
    bmi->bmiHeader.biCompression = BI_RGB;
    if (bpp <= 8) {
      int n = 1 << bpp;
      for (int i = 0; i < n; ++i) {
        BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
        bmi->bmiColors[i] = RGBQUAD{v, v, v, 0};
      }
    }
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, bmi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  uint8_t *bits() const { return static_cast<uint8_t *>(bits_); }
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  void Fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ old = SelectObject(dc_, brush);
    PatBlt(dc_, 0, 0, width_, height_, PATCOPY);
    SelectObject(dc_, old);
    DeleteObject(brush);
  }
  // The picture as text, one character per pixel: '#' where the pixel is |ink|, '.' elsewhere.
  std::string Picture(COLORREF ink) const {
    std::string s;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) s += At(x, y) == ink ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  int Count(COLORREF color) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += At(x, y) == color;
    return n;
  }

 private:
  int width_, height_, bpp_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void *bits_ = nullptr;
};

}  // namespace gditest
