// Pens, brushes and shapes: which pixels Rectangle, Ellipse, lines and polygons touch, pen
// styles and widths, ROP2 mixes, hatch and pattern brushes, brush origins, pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gdi_test_util.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using gditest::Canvas;
using gditest::Hex;

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

class DrawTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

// Selects a pen and brush for the scope of a test step.
struct Tools {
  Tools(HDC dc, HPEN pen, HBRUSH brush) : dc(dc), pen(pen), brush(brush) {
    oldPen = SelectObject(dc, pen);
    oldBrush = SelectObject(dc, brush);
  }
  ~Tools() {
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  HDC dc;
  HPEN pen;
  HBRUSH brush;
  HGDIOBJ oldPen, oldBrush;
};

TEST_F(DrawTest, RectangleExcludesRightAndBottomEdges) {
  Canvas c(8, 6);
  c.Fill(kWhite);
  {
    Tools t(c.dc(), CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 6, 5));
  }
  EXPECT_EQ(
      "........\n"
      ".#####..\n"
      ".#...#..\n"
      ".#...#..\n"
      ".#####..\n"
      "........\n",
      c.Picture(kBlack));
  EXPECT_EQ(6, c.Count(kRed));
  // With the NULL pen the filled area is one pixel narrower and shorter.
  c.Fill(kWhite);
  {
    Tools t(c.dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(kRed));
    ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 6, 5));
  }
  EXPECT_EQ(
      "........\n"
      ".####...\n"
      ".####...\n"
      ".####...\n"
      "........\n"
      "........\n",
      c.Picture(kRed));
  // A hollow brush leaves the inside alone.
  c.Fill(kGreen);
  {
    Tools t(c.dc(), CreatePen(PS_SOLID, 1, kBlack), static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)));
    ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 6, 5));
  }
  EXPECT_EQ(Hex(kGreen), Hex(c.At(3, 2)));
  EXPECT_EQ(Hex(kBlack), Hex(c.At(5, 4)));
}

TEST_F(DrawTest, WidePenRectangleAndLine) {
  Canvas c(16, 14);
  c.Fill(kWhite);
  {
    Tools t(c.dc(), CreatePen(PS_SOLID, 2, RGB(0x91, 0x92, 0x95)), CreateSolidBrush(RGB(0xED, 0xE9, 0xEB)));
    ASSERT_TRUE(Rectangle(c.dc(), 2, 2, 12, 10));
  }
  const COLORREF pen = RGB(0x91, 0x92, 0x95), fill = RGB(0xED, 0xE9, 0xEB);
  // Two pixels of pen on every side, the brush inside.
  for (int side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    int thickness = 0;
    for (int i = 0; i < 8; ++i) {
      int x = side == 0 ? i : side == 1 ? 15 - i : 7, y = side == 2 ? i : side == 3 ? 13 - i : 6;
      thickness += c.At(x, y) == pen;
    }
    EXPECT_EQ(2, thickness);
  }
  EXPECT_EQ(Hex(fill), Hex(c.At(7, 6)));

  c.Fill(kWhite);
  {
    Tools t(c.dc(), CreatePen(PS_SOLID, 3, kBlack), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    MoveToEx(c.dc(), 3, 6, nullptr);
    ASSERT_TRUE(LineTo(c.dc(), 12, 6));
  }
  for (int x = 4; x < 11; ++x) {
    EXPECT_EQ(Hex(kWhite), Hex(c.At(x, 4))) << x;
    EXPECT_EQ(Hex(kBlack), Hex(c.At(x, 5))) << x;
    EXPECT_EQ(Hex(kBlack), Hex(c.At(x, 6))) << x;
    EXPECT_EQ(Hex(kBlack), Hex(c.At(x, 7))) << x;
    EXPECT_EQ(Hex(kWhite), Hex(c.At(x, 8))) << x;
  }
}

TEST_F(DrawTest, InsideFramePenStaysInTheBox) {
  static const struct {
    int style;
    int left;  // leftmost inked column for a box starting at x = 4
  } cases[] = {{PS_INSIDEFRAME, 4}, {PS_SOLID, 3}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.style);
    Canvas c(16, 16);
    c.Fill(kWhite);
    Tools t(c.dc(), CreatePen(k.style, 3, kBlack), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    ASSERT_TRUE(Rectangle(c.dc(), 4, 4, 12, 12));
    int left = 99;
    for (int x = 0; x < 16; ++x)
      if (c.At(x, 8) == kBlack) left = std::min(left, x);
    EXPECT_EQ(k.left, left);
    EXPECT_EQ(Hex(kBlack), Hex(c.At(k.left + 2, 8)));
    EXPECT_EQ(Hex(kWhite), Hex(c.At(k.left + 3, 8)));
  }
}

TEST_F(DrawTest, PaletteIndexColours) {
  LOGPALETTE *lp = static_cast<LOGPALETTE *>(malloc(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY)));
  lp->palVersion = 0x300;
  lp->palNumEntries = 2;
  lp->palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
  lp->palPalEntry[1] = PALETTEENTRY{40, 50, 60, 0};
  HPALETTE palette = CreatePalette(lp);
  free(lp);
  ASSERT_NE(nullptr, palette);
  Canvas c(2, 1);
  EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), SelectPalette(c.dc(), palette, FALSE));
  EXPECT_EQ(0u, RealizePalette(c.dc()));
  SetPixel(c.dc(), 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(Hex(RGB(40, 50, 60)), Hex(c.At(0, 0)));
  SetPixel(c.dc(), 1, 0, PALETTERGB(1, 2, 3));
  EXPECT_EQ(Hex(RGB(1, 2, 3)), Hex(c.At(1, 0)));
  PALETTEENTRY e[3] = {};
  EXPECT_EQ(2u, GetPaletteEntries(palette, 0, 3, e));
  EXPECT_EQ(40, e[1].peRed);
  EXPECT_EQ(palette, SelectPalette(c.dc(), static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE));
  EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(DrawTest, LinesLeaveOutTheirLastPoint) {
  Canvas c(8, 8);
  static const struct {
    POINT from, to;
    const char *picture;
  } cases[] = {
      {{0, 0}, {5, 0}, "#####...\n........\n........\n........\n"},
      {{0, 0}, {3, 3}, "#.......\n.#......\n..#.....\n........\n"},
      {{6, 3}, {6, 0}, "........\n......#.\n......#.\n......#.\n"},
      {{0, 0}, {6, 2}, "##......\n..###...\n.....#..\n........\n"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.picture);
    c.Fill(kWhite);
    MoveToEx(c.dc(), k.from.x, k.from.y, nullptr);
    ASSERT_TRUE(LineTo(c.dc(), k.to.x, k.to.y));
    EXPECT_EQ(k.picture, c.Picture(kBlack).substr(0, 36));
    POINT cp;
    GetCurrentPositionEx(c.dc(), &cp);
    EXPECT_EQ(k.to.x, cp.x);
    EXPECT_EQ(k.to.y, cp.y);
  }
}

TEST_F(DrawTest, DottedPenGapsTakeTheBackground) {
  Canvas c(12, 1);
  c.Fill(kWhite);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0x80, 0x80, 0x80));
  HGDIOBJ old = SelectObject(c.dc(), dot);
  SetBkColor(c.dc(), kGreen);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 12, 0);
  std::string opaque;
  for (int x = 0; x < 12; ++x) opaque += c.At(x, 0) == RGB(0x80, 0x80, 0x80) ? '#' : c.At(x, 0) == kGreen ? 'g' : '?';
  EXPECT_EQ("###ggg###ggg", opaque);
  c.Fill(kWhite);
  SetBkMode(c.dc(), TRANSPARENT);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 12, 0);
  EXPECT_EQ("###...###...", c.Picture(RGB(0x80, 0x80, 0x80)).substr(0, 12));
  SelectObject(c.dc(), old);
  DeleteObject(dot);
}

TEST_F(DrawTest, EllipseFitsItsBoxSymmetrically) {
  Canvas c(11, 9);
  c.Fill(kWhite);
  {
    Tools t(c.dc(), CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    ASSERT_TRUE(Ellipse(c.dc(), 1, 1, 10, 8));
  }
  std::string pic = c.Picture(kBlack);
  // Ink spans exactly the box (right and bottom excluded) and mirrors about its centre.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 11; ++x) {
      bool ink = c.At(x, y) == kBlack;
      if (ink) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
      EXPECT_EQ(ink, c.At(10 - x, y) == kBlack) << x << "," << y;
      EXPECT_EQ(ink, c.At(x, 8 - y) == kBlack) << x << "," << y;
    }
  EXPECT_EQ(1, minX);
  EXPECT_EQ(9, maxX);
  EXPECT_EQ(1, minY);
  EXPECT_EQ(7, maxY);
  EXPECT_EQ(Hex(kRed), Hex(c.At(5, 4)));
  EXPECT_EQ(Hex(kWhite), Hex(c.At(1, 1)));
}

TEST_F(DrawTest, PolygonFillModes) {
  // A five-pointed star drawn in one stroke: its centre is outside with ALTERNATE.
  const POINT star[5] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  static const struct {
    int mode;
    bool centreFilled;
  } cases[] = {{ALTERNATE, false}, {WINDING, true}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.mode);
    Canvas c(21, 21);
    c.Fill(kWhite);
    SetPolyFillMode(c.dc(), k.mode);
    Tools t(c.dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(kRed));
    ASSERT_TRUE(Polygon(c.dc(), star, 5));
    EXPECT_EQ(k.centreFilled, c.At(10, 10) == kRed);
    EXPECT_EQ(Hex(kRed), Hex(c.At(10, 3)));  // inside a point of the star
    EXPECT_EQ(Hex(kWhite), Hex(c.At(1, 18)));
  }
  // A square polygon fills its corners' pixels but not the right and bottom edge.
  Canvas c(6, 6);
  c.Fill(kWhite);
  const POINT square[4] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
  Tools t(c.dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(kRed));
  ASSERT_TRUE(Polygon(c.dc(), square, 4));
  EXPECT_EQ(9, c.Count(kRed));
  EXPECT_EQ(Hex(kRed), Hex(c.At(1, 1)));
  EXPECT_EQ(Hex(kWhite), Hex(c.At(4, 4)));
}

TEST_F(DrawTest, BezierRunsFromFirstToLastPoint) {
  Canvas c(20, 12);
  c.Fill(kWhite);
  const POINT curve[4] = {{1, 10}, {5, 0}, {14, 0}, {18, 10}};
  ASSERT_TRUE(PolyBezier(c.dc(), curve, 4));
  EXPECT_EQ(Hex(kBlack), Hex(c.At(1, 10)));
  EXPECT_EQ(Hex(kWhite), Hex(c.At(18, 10)));  // the last point is left out, like LineTo
  EXPECT_EQ(Hex(kBlack), Hex(c.At(18, 9)));
  // Its top lies three quarters of the way to the control points' row.
  int top = 99;
  for (int y = 0; y < 12; ++y)
    if (c.At(9, y) == kBlack || c.At(10, y) == kBlack) top = std::min(top, y);
  EXPECT_NEAR(2.5, top, 1);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PolyBezier(c.dc(), curve, 3));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(DrawTest, XorPenDrawnTwiceRestores) {
  Canvas c(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(c.dc(), x, y, RGB(x * 30, y * 30, 77));
  EXPECT_EQ(R2_COPYPEN, SetROP2(c.dc(), R2_XORPEN));
  Tools t(c.dc(), CreatePen(PS_SOLID, 1, RGB(0x55, 0xAA, 0xFF)), CreateSolidBrush(RGB(1, 2, 3)));
  ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 7, 7));
  EXPECT_EQ(Hex(RGB(30 ^ 0x55, 30 ^ 0xAA, 77 ^ 0xFF)), Hex(c.At(1, 1)));
  EXPECT_EQ(Hex(RGB(90 ^ 1, 90 ^ 2, 77 ^ 3)), Hex(c.At(3, 3)));
  ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 7, 7));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Hex(RGB(x * 30, y * 30, 77)), Hex(c.At(x, y))) << x << "," << y;
}

TEST_F(DrawTest, HatchAndPatternBrushes) {
  Canvas c(16, 8);
  c.Fill(kGreen);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
  SelectObject(c.dc(), hatch);
  SetBkMode(c.dc(), TRANSPARENT);
  ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 16, 8, PATCOPY));
  int red = c.Count(kRed), green = c.Count(kGreen);
  EXPECT_EQ(16 * 8, red + green);
  EXPECT_EQ(2 * (8 + 7), red);  // one row and one column per 8 x 8 tile
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), kBlack);
  ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 16, 8, PATCOPY));
  EXPECT_EQ(16 * 8 - red, c.Count(kBlack));

  // A monochrome pattern: 0 bits take the text colour, 1 bits the background; the brush origin
  // moves the tile.
  const BYTE checker[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
  HBRUSH pattern = CreatePatternBrush(mono);
  DeleteObject(mono);  // the brush keeps its own copy
  SelectObject(c.dc(), pattern);
  SetTextColor(c.dc(), kRed);
  SetBkColor(c.dc(), kWhite);
  ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 16, 8, PATCOPY));
  EXPECT_EQ(Hex(kWhite), Hex(c.At(0, 0)));
  EXPECT_EQ(Hex(kRed), Hex(c.At(1, 0)));
  EXPECT_EQ(Hex(kRed), Hex(c.At(0, 1)));
  SetBrushOrgEx(c.dc(), 1, 0, nullptr);
  ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 16, 8, PATCOPY));
  EXPECT_EQ(Hex(kRed), Hex(c.At(0, 0)));
  EXPECT_EQ(Hex(kWhite), Hex(c.At(1, 0)));

  // The DC brush takes its colour at drawing time.
  SelectObject(c.dc(), GetStockObject(DC_BRUSH));
  SetDCBrushColor(c.dc(), RGB(5, 6, 7));
  ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 2, 2, PATCOPY));
  EXPECT_EQ(Hex(RGB(5, 6, 7)), Hex(c.At(1, 1)));
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
  DeleteObject(pattern);
}

TEST_F(DrawTest, PixelsAndRegionsPainted) {
  Canvas c(8, 8, 8);
  c.Fill(kWhite);
  EXPECT_EQ(Hex(RGB(100, 100, 100)), Hex(SetPixel(c.dc(), 2, 3, RGB(100, 100, 100))));
  // On a gray surface a colour becomes the nearest gray.
  EXPECT_EQ(Hex(RGB(85, 85, 85)), Hex(SetPixel(c.dc(), 3, 3, RGB(0, 0, 255))));
  EXPECT_EQ(CLR_INVALID, GetPixel(c.dc(), 8, 0));
  EXPECT_EQ(CLR_INVALID, SetPixel(c.dc(), -1, 0, kBlack));

  HRGN frame = CreateRectRgn(1, 1, 7, 7);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  c.Fill(kWhite);
  ASSERT_TRUE(FrameRgn(c.dc(), frame, black, 1, 2));
  EXPECT_EQ(Hex(kBlack), Hex(c.At(1, 1)));
  EXPECT_EQ(Hex(kBlack), Hex(c.At(2, 2)));   // two rows deep at the top
  EXPECT_EQ(Hex(kWhite), Hex(c.At(2, 3)));   // one column deep at the left
  ASSERT_TRUE(FillRgn(c.dc(), frame, black));
  EXPECT_EQ(36, c.Count(kBlack));
  ASSERT_TRUE(InvertRgn(c.dc(), frame));
  EXPECT_EQ(64, c.Count(kWhite));
  DeleteObject(frame);
}

}  // namespace
