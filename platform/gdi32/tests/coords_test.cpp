// Coordinate spaces: mapping modes, origins and extents, world transforms, and LAYOUT_RTL
// mirroring of drawing, blits and clip regions.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using gditest::Canvas;
using gditest::Hex;

class CoordsTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

POINT ToDevice(HDC dc, int x, int y) {
  POINT p{x, y};
  EXPECT_TRUE(LPtoDP(dc, &p, 1));
  return p;
}

TEST_F(CoordsTest, MappingModes) {
  Canvas c(4, 4);
  HDC dc = c.dc();
  static const struct {
    int mode;
    POINT logical, device;
  } fixed[] = {
      {MM_TEXT, {7, -3}, {7, -3}},
      {MM_LOMETRIC, {254, -254}, {96, 96}},   // one inch, y up
      {MM_HIMETRIC, {2540, 2540}, {96, -96}},
      {MM_LOENGLISH, {100, -100}, {96, 96}},
      {MM_TWIPS, {1440, -1440}, {96, 96}},
  };
  for (const auto &k : fixed) {
    SCOPED_TRACE(k.mode);
    SetMapMode(dc, k.mode);
    POINT p = ToDevice(dc, k.logical.x, k.logical.y);
    EXPECT_NEAR(k.device.x, p.x, 1);
    EXPECT_NEAR(k.device.y, p.y, 1);
  }
  // Extents only count in the two scalable modes.
  SetMapMode(dc, MM_TEXT);
  EXPECT_TRUE(SetWindowExtEx(dc, 10, 10, nullptr));
  EXPECT_EQ(5, ToDevice(dc, 5, 0).x);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 200, -50, nullptr);
  SetWindowOrgEx(dc, 10, 0, nullptr);
  SetViewportOrgEx(dc, 1, 2, nullptr);
  POINT p = ToDevice(dc, 20, 20);
  EXPECT_EQ(21, p.x);
  EXPECT_EQ(-8, p.y);
  EXPECT_TRUE(DPtoLP(dc, &p, 1));
  EXPECT_EQ(20, p.x);
  EXPECT_EQ(20, p.y);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
  // Isotropic keeps logical units square: the longer viewport extent shrinks.
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 200, 50, nullptr);
  SIZE ext;
  GetViewportExtEx(dc, &ext);
  EXPECT_NEAR(50, ext.cx, 1);
  EXPECT_EQ(50, ext.cy);
}

TEST_F(CoordsTest, DrawingFollowsTheMapping) {
  Canvas c(12, 12);
  c.Fill(RGB(255, 255, 255));
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(c.dc(), 1, 1, nullptr);
  SetViewportExtEx(c.dc(), 2, 2, nullptr);
  SetViewportOrgEx(c.dc(), 2, 0, nullptr);
  ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 3, 2, BLACKNESS));
  SetMapMode(c.dc(), MM_TEXT);
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  EXPECT_EQ(24, c.Count(RGB(0, 0, 0)));
  EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(c.At(2, 0)));
  EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(c.At(7, 3)));
  EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(c.At(8, 3)));
}

TEST_F(CoordsTest, WorldTransform) {
  Canvas c(20, 20);
  HDC dc = c.dc();
  XFORM scale{2, 0, 0, 2, 5, 0};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetWorldTransform(dc, &scale));  // GM_COMPATIBLE
  EXPECT_EQ(GM_COMPATIBLE, SetGraphicsMode(dc, GM_ADVANCED));
  EXPECT_TRUE(SetWorldTransform(dc, &scale));
  SetViewportOrgEx(dc, 1, 1, nullptr);
  POINT p = ToDevice(dc, 1, 1);
  EXPECT_EQ(8, p.x);  // world first, then the page's origin
  EXPECT_EQ(3, p.y);
  XFORM shift{1, 0, 0, 1, 0, 10};
  EXPECT_TRUE(ModifyWorldTransform(dc, &shift, MWT_RIGHTMULTIPLY));
  EXPECT_EQ(23, ToDevice(dc, 1, 6).y);  // (6 * 2) + 10 + 1
  EXPECT_TRUE(ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY));
  EXPECT_EQ(43, ToDevice(dc, 1, 6).y);  // ((6 + 10) * 2) + 10 + 1
  XFORM singular{0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SetWorldTransform(dc, &singular));
  EXPECT_EQ(0, SetGraphicsMode(dc, GM_COMPATIBLE));  // not while the transform is set
  // The sequence a watermark uses on a printer DC: save, advanced mode, identity, restore.
  int saved = SaveDC(dc);
  EXPECT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
  SetViewportOrgEx(dc, 0, 0, nullptr);
  POINT q{4, 5};
  EXPECT_TRUE(DPtoLP(dc, &q, 1));
  EXPECT_EQ(4, q.x);
  EXPECT_EQ(GM_ADVANCED, SetGraphicsMode(dc, GM_COMPATIBLE));
  EXPECT_TRUE(RestoreDC(dc, saved));
  EXPECT_EQ(GM_ADVANCED, GetGraphicsMode(dc));
  XFORM now;
  GetWorldTransform(dc, &now);
  EXPECT_EQ(2.0f, now.eM22);
}

TEST_F(CoordsTest, RightToLeftLayoutMirrors) {
  Canvas c(10, 3);
  HDC dc = c.dc();
  c.Fill(RGB(255, 255, 255));
  EXPECT_EQ(0u, SetLayout(dc, LAYOUT_RTL));
  EXPECT_EQ(static_cast<DWORD>(LAYOUT_RTL), GetLayout(dc));
  EXPECT_EQ(9, ToDevice(dc, 0, 0).x);
  EXPECT_EQ(0, ToDevice(dc, 9, 0).x);
  ASSERT_TRUE(PatBlt(dc, 0, 0, 3, 1, BLACKNESS));
  ASSERT_TRUE(Rectangle(dc, 0, 1, 4, 3));
  MoveToEx(dc, 5, 1, nullptr);
  LineTo(dc, 8, 1);
  SetLayout(dc, 0);
  EXPECT_EQ(
      ".......###\n"
      "..###.####\n"
      "......####\n",
      c.Picture(RGB(0, 0, 0)));

  // Blits: the image comes out mirrored unless the DC keeps bitmaps' orientation.
  Canvas source(3, 1);
  for (int x = 0; x < 3; ++x) SetPixel(source.dc(), x, 0, RGB(x * 100, 0, 0));
  static const struct {
    DWORD layout;
    DWORD ropFlags;
    bool mirrored;
  } cases[] = {
      {LAYOUT_RTL, 0, true},
      {LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED, 0, false},
      {LAYOUT_RTL, NOMIRRORBITMAP, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.layout);
    c.Fill(RGB(255, 255, 255));
    SetLayout(dc, k.layout);
    ASSERT_TRUE(BitBlt(dc, 1, 0, 3, 1, source.dc(), 0, 0, SRCCOPY | k.ropFlags));
    SetLayout(dc, 0);
    // Logical [1, 4) is device [6, 9).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Hex(RGB((k.mirrored ? 2 - i : i) * 100, 0, 0)), Hex(c.At(6 + i, 0))) << i;
    EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(c.At(9, 0)));
  }

  // Clip regions are mirrored into the DC too, and read back as given.
  c.Fill(RGB(255, 255, 255));
  SetLayout(dc, LAYOUT_RTL);
  HRGN rgn = CreateRectRgn(0, 0, 2, 3);
  SelectClipRgn(dc, rgn);
  PatBlt(dc, 0, 0, 10, 3, BLACKNESS);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(1, GetClipRgn(dc, got));
  EXPECT_TRUE(EqualRgn(rgn, got));
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(2, box.right);
  SelectClipRgn(dc, nullptr);
  SetLayout(dc, 0);
  EXPECT_EQ(6, c.Count(RGB(0, 0, 0)));
  EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(c.At(8, 2)));
  DeleteObject(rgn);
  DeleteObject(got);
}

}  // namespace
