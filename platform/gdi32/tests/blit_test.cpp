// Copies between DCs: stretching and flipping, stretch modes, monochrome <-> colour through the
// text and background colours, TransparentBlt, AlphaBlend, StretchDIBits and SetDIBitsToDevice.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_util.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using gditest::Canvas;
using gditest::Hex;

class BlitTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

// A 4 x 2 source with a different colour in every pixel.
COLORREF SourceColor(int x, int y) { return RGB(10 + x * 40, 20 + y * 100, 30 + x * 10 + y * 5); }

void PaintSource(Canvas &c) {
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) SetPixel(c.dc(), x, y, SourceColor(x, y));
}

TEST_F(BlitTest, StretchAndFlip) {
  Canvas source(4, 2);
  PaintSource(source);
  static const struct {
    const char *name;
    int xd, yd, wd, hd;  // destination, on an 8 x 4 canvas
    int xs, ys, ws, hs;
    // Source pixel each destination pixel shows: sx = f(x), sy = g(y).
    int sxScale, sxFlip, syScale, syFlip;
  } cases[] = {
      {"enlarge 2x", 0, 0, 8, 4, 0, 0, 4, 2, 2, 0, 2, 0},
      {"mirror by negative destination width", 8, 0, -8, 4, 0, 0, 4, 2, 2, 1, 2, 0},
      {"flip by negative destination height", 0, 4, 8, -4, 0, 0, 4, 2, 2, 0, 2, 1},
      {"flip by negative source height", 0, 0, 8, 4, 0, 2, 4, -2, 2, 0, 2, 1},
      {"both by negative source extents", 0, 0, 8, 4, 4, 2, -4, -2, 2, 1, 2, 1},
      {"negative on both sides cancels", 8, 0, -8, 4, 4, 0, -4, 2, 2, 0, 2, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Canvas dest(8, 4);
    dest.Fill(RGB(1, 1, 1));
    SetStretchBltMode(dest.dc(), COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dest.dc(), c.xd, c.yd, c.wd, c.hd, source.dc(), c.xs, c.ys, c.ws, c.hs, SRCCOPY));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        int sx = x / c.sxScale, sy = y / c.syScale;
        if (c.sxFlip) sx = 3 - sx;
        if (c.syFlip) sy = 1 - sy;
        EXPECT_EQ(Hex(SourceColor(sx, sy)), Hex(dest.At(x, y))) << "at " << x << "," << y;
      }
  }
}

TEST_F(BlitTest, ShrinkingFollowsTheStretchMode) {
  // A white 4 x 4 source with one black pixel; halved, each destination pixel covers 2 x 2.
  static const struct {
    int mode;
    COLORREF quarterWithBlack;
  } cases[] = {
      {BLACKONWHITE, RGB(0, 0, 0)},        // AND keeps black
      {WHITEONBLACK, RGB(255, 255, 255)},  // OR keeps white
      {HALFTONE, RGB(191, 191, 191)},      // the average
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    Canvas source(4, 4), dest(2, 2);
    source.Fill(RGB(255, 255, 255));
    SetPixel(source.dc(), 1, 0, RGB(0, 0, 0));
    SetStretchBltMode(dest.dc(), c.mode);
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 2, 2, source.dc(), 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(Hex(c.quarterWithBlack), Hex(dest.At(0, 0)));
    EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(dest.At(1, 1)));
  }
}

TEST_F(BlitTest, SourceOutsideItsBitmapIsNotDrawn) {
  Canvas source(4, 2), dest(8, 4);
  PaintSource(source);
  dest.Fill(RGB(1, 1, 1));
  ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 8, 4, source.dc(), -2, -1, SRCCOPY));
  EXPECT_EQ(Hex(RGB(1, 1, 1)), Hex(dest.At(1, 0)));
  EXPECT_EQ(Hex(RGB(1, 1, 1)), Hex(dest.At(2, 0)));
  EXPECT_EQ(Hex(SourceColor(0, 0)), Hex(dest.At(2, 1)));
  EXPECT_EQ(Hex(SourceColor(3, 1)), Hex(dest.At(5, 2)));
  EXPECT_EQ(Hex(RGB(1, 1, 1)), Hex(dest.At(6, 2)));
  EXPECT_EQ(Hex(RGB(1, 1, 1)), Hex(dest.At(5, 3)));
}

TEST_F(BlitTest, MonochromeToColourUsesTextAndBackgroundColours) {
  HDC monoDc = CreateCompatibleDC(nullptr);
  const BYTE rows[2] = {0xA0, 0x50};  // 1010 / 0101, word-aligned rows
  const BYTE bits[4] = {rows[0], 0, rows[1], 0};
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, bits);
  SelectObject(monoDc, mono);
  Canvas dest(4, 2);
  SetTextColor(dest.dc(), RGB(200, 0, 0));
  SetBkColor(dest.dc(), RGB(0, 0, 200));
  ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 2, monoDc, 0, 0, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      bool set = (rows[y] >> (7 - x)) & 1;
      EXPECT_EQ(Hex(set ? RGB(0, 0, 200) : RGB(200, 0, 0)), Hex(dest.At(x, y))) << x << "," << y;
    }
  DeleteDC(monoDc);
  DeleteObject(mono);
}

TEST_F(BlitTest, ColourToMonochromeMatchesTheSourceBackground) {
  Canvas source(4, 1);
  SetPixel(source.dc(), 0, 0, RGB(10, 20, 30));
  SetPixel(source.dc(), 1, 0, RGB(255, 255, 255));
  SetPixel(source.dc(), 2, 0, RGB(10, 20, 30));
  SetPixel(source.dc(), 3, 0, RGB(0, 0, 0));
  SetBkColor(source.dc(), RGB(10, 20, 30));
  HDC monoDc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(monoDc, 4, 1);
  SelectObject(monoDc, mono);
  ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, source.dc(), 0, 0, SRCCOPY));
  BYTE bits[2] = {};
  ASSERT_EQ(2, GetBitmapBits(mono, sizeof(bits), bits));
  EXPECT_EQ(0xA0, bits[0] & 0xF0);  // pixels of the background colour become 1
  DeleteDC(monoDc);
  DeleteObject(mono);
}

// The transparent-slider sequence: a mask from black pixels, then SRCINVERT, SRCAND,
// SRCINVERT shows a snapshot everywhere except where the item was black.
TEST_F(BlitTest, MaskedCopyThroughMonochromeBitmaps) {
  const int w = 6, h = 1;
  Canvas item(w, h), snapshot(w, h);
  const COLORREF itemColors[w] = {RGB(0, 0, 0), RGB(50, 60, 70), RGB(0, 0, 0), RGB(255, 255, 255), RGB(9, 9, 9), RGB(0, 0, 0)};
  for (int x = 0; x < w; ++x) {
    SetPixel(item.dc(), x, 0, itemColors[x]);
    SetPixel(snapshot.dc(), x, 0, RGB(100 + x, 150, 200 - x));
  }
  SetBkColor(item.dc(), RGB(0, 0, 0));
  SetTextColor(item.dc(), RGB(255, 255, 255));
  HDC a = CreateCompatibleDC(item.dc());
  HBITMAP maskA = CreateCompatibleBitmap(a, w, h);
  SelectObject(a, maskA);
  HDC b = CreateCompatibleDC(a);
  HBITMAP maskB = CreateBitmap(w, h, 1, 1, nullptr);
  SelectObject(b, maskB);
  ASSERT_TRUE(BitBlt(a, 0, 0, w, h, item.dc(), 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(item.dc(), 0, 0, w, h, snapshot.dc(), 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(b, 0, 0, w, h, a, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(item.dc(), 0, 0, w, h, a, 0, 0, SRCINVERT));
  ASSERT_TRUE(BitBlt(item.dc(), 0, 0, w, h, b, 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(item.dc(), 0, 0, w, h, a, 0, 0, SRCINVERT));
  for (int x = 0; x < w; ++x) {
    COLORREF want = itemColors[x] == RGB(0, 0, 0) ? RGB(0, 0, 0) : RGB(100 + x, 150, 200 - x);
    EXPECT_EQ(Hex(want), Hex(item.At(x, 0))) << x;
  }
  DeleteDC(a);
  DeleteDC(b);
  DeleteObject(maskA);
  DeleteObject(maskB);
}

TEST_F(BlitTest, TransparentBltSkipsTheKeyColour) {
  Canvas source(2, 2), dest(4, 4);
  const COLORREF key = RGB(0xCE, 0xD3, 0xD6);
  source.Fill(key);
  SetPixel(source.dc(), 1, 1, RGB(10, 20, 30));
  dest.Fill(RGB(1, 2, 3));
  ASSERT_TRUE(TransparentBlt(dest.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 2, 2, key));
  EXPECT_EQ(Hex(RGB(1, 2, 3)), Hex(dest.At(0, 0)));
  EXPECT_EQ(Hex(RGB(1, 2, 3)), Hex(dest.At(3, 1)));
  EXPECT_EQ(Hex(RGB(10, 20, 30)), Hex(dest.At(2, 2)));
  EXPECT_EQ(Hex(RGB(10, 20, 30)), Hex(dest.At(3, 3)));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(TransparentBlt(dest.dc(), 4, 0, -4, 4, source.dc(), 0, 0, 2, 2, key));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(BlitTest, AlphaBlendConstantAndPerPixel) {
  Canvas source(2, 1), dest(2, 1);
  dest.Fill(RGB(0, 0, 200));
  uint32_t *px = reinterpret_cast<uint32_t *>(source.bits());
  px[0] = 0x80800000;  // premultiplied red at alpha 128
  px[1] = 0x00000000;  // fully transparent
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 2, 1, perPixel));
  COLORREF c = dest.At(0, 0);
  EXPECT_EQ(128, GetRValue(c));
  EXPECT_NEAR(100, GetBValue(c), 1);
  EXPECT_EQ(Hex(RGB(0, 0, 200)), Hex(dest.At(1, 0)));
  dest.Fill(RGB(0, 0, 200));
  px[1] = 0x00FF0000;
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 64, 0};
  ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 2, 1, constant));
  c = dest.At(1, 0);
  EXPECT_NEAR(64, GetRValue(c), 1);
  EXPECT_NEAR(150, GetBValue(c), 1);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, 2, 1, source.dc(), 1, 0, 2, 1, constant));  // outside the source
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// A bottom-up 24-bit DIB in the caller's memory, 3 x 2: row 0 of the buffer is the bottom row.
struct CallerDib {
  BITMAPINFO info{};
  BYTE bits[2][12] = {};
  CallerDib() {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 3; ++x) {
        bits[r][3 * x] = static_cast<BYTE>(x * 10 + r);  // blue
        bits[r][3 * x + 1] = 0;
        bits[r][3 * x + 2] = static_cast<BYTE>(100 + r);  // red
      }
  }
  // Colour of image pixel (x, y), y counted from the top.
  static COLORREF At(int x, int y) { return RGB(100 + (1 - y), 0, x * 10 + (1 - y)); }
};

TEST_F(BlitTest, StretchDibitsFromCallerMemory) {
  CallerDib dib;
  static const struct {
    const char *name;
    int xd, wd, ys, hs;
    bool mirror, flip;
  } cases[] = {
      {"as stored", 0, 3, 0, 2, false, false},
      {"mirrored", 3, -3, 0, 2, true, false},
      {"flipped by the source height", 0, 3, 2, -2, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Canvas dest(3, 2);
    ASSERT_EQ(2, StretchDIBits(dest.dc(), c.xd, 0, c.wd, 2, 0, c.ys, 3, c.hs, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Hex(CallerDib::At(c.mirror ? 2 - x : x, c.flip ? 1 - y : y)), Hex(dest.At(x, y))) << x << "," << y;
  }
  // Only the band of scan lines given is drawn: line 1 from the bottom is the top row.
  Canvas dest(3, 2);
  dest.Fill(RGB(7, 7, 7));
  EXPECT_EQ(1, SetDIBitsToDevice(dest.dc(), 0, 0, 3, 2, 0, 0, 1, 1, dib.bits[1], &dib.info, DIB_RGB_COLORS));
  EXPECT_EQ(Hex(CallerDib::At(1, 0)), Hex(dest.At(1, 0)));
  EXPECT_EQ(Hex(RGB(7, 7, 7)), Hex(dest.At(1, 1)));
  SetLastError(0xdeadbeef);
  BITMAPINFO rle = dib.info;
  rle.bmiHeader.biCompression = BI_RLE8;
  EXPECT_EQ(0, StretchDIBits(dest.dc(), 0, 0, 3, 2, 0, 0, 3, 2, dib.bits, &rle, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(BlitTest, GrayPageWhitenessAndCopies) {
  // An 8-bit top-down page with a gray table, filled white, takes a 24-bit image.
  Canvas page(6, 4, 8);
  ASSERT_TRUE(BitBlt(page.dc(), 0, 0, 6, 4, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(255, page.bits()[0]);
  Canvas color(2, 2);
  color.Fill(RGB(60, 60, 60));
  ASSERT_TRUE(BitBlt(page.dc(), 1, 1, 2, 2, color.dc(), 0, 0, SRCAND));
  EXPECT_EQ(60, page.bits()[8 + 1]);
  EXPECT_EQ(255, page.bits()[8 + 3]);
}

}  // namespace
