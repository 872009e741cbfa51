// Regions and clipping: CombineRgn modes, region queries and data, clip regions on DCs in
// device coordinates, IntersectClipRect/ExcludeClipRect, GetClipBox/GetClipRgn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_util.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using gditest::Canvas;

class ClipTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

std::vector<RECT> RectsOf(HRGN rgn) {
  DWORD size = GetRegionData(rgn, 0, nullptr);
  std::vector<BYTE> data(size);
  auto *rd = reinterpret_cast<RGNDATA *>(data.data());
  EXPECT_EQ(size, GetRegionData(rgn, size, rd));
  std::vector<RECT> rects(rd->rdh.nCount);
  std::memcpy(rects.data(), rd->Buffer, rects.size() * sizeof(RECT));
  return rects;
}

TEST_F(ClipTest, CombineModes) {
  // Two overlapping squares: [0,10) and [5,15) on both axes.
  static const struct {
    int mode;
    int type;
    RECT box;
    int pixels;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, 25},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, 175},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, 150},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, 75},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, 100},
  };
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(c.type, CombineRgn(out, a, b, c.mode));
    RECT box;
    EXPECT_EQ(c.type, GetRgnBox(out, &box));
    EXPECT_EQ(c.box.left, box.left);
    EXPECT_EQ(c.box.top, box.top);
    EXPECT_EQ(c.box.right, box.right);
    EXPECT_EQ(c.box.bottom, box.bottom);
    int pixels = 0;
    for (const RECT &r : RectsOf(out)) pixels += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(c.pixels, pixels);
    int inside = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) inside += PtInRegion(out, x, y) ? 1 : 0;
    EXPECT_EQ(c.pixels, inside);
  }
  // Emptying: AND of disjoint regions.
  HRGN far = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(NULLREGION, CombineRgn(out, a, far, RGN_AND));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(ERROR, CombineRgn(out, a, b, 7));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  for (HRGN r : {a, b, out, far}) DeleteObject(r);
}

TEST_F(ClipTest, RegionQueriesAndRoundTrip) {
  HRGN a = CreateRectRgn(10, 10, 0, 0);  // corners in any order
  RECT box;
  EXPECT_EQ(SIMPLEREGION, GetRgnBox(a, &box));
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(10, box.right);
  EXPECT_EQ(SIMPLEREGION, OffsetRgn(a, 5, -2));
  EXPECT_TRUE(PtInRegion(a, 5, -2));
  EXPECT_FALSE(PtInRegion(a, 15, 0));
  RECT probe{14, 7, 20, 9};
  EXPECT_TRUE(RectInRegion(a, &probe));
  HRGN b = CreateRectRgn(5, -2, 15, 8);
  EXPECT_TRUE(EqualRgn(a, b));
  HRGN hole = CreateRectRgn(7, 0, 9, 2);
  CombineRgn(b, b, hole, RGN_DIFF);
  EXPECT_FALSE(EqualRgn(a, b));
  // The rectangles of a region rebuild it.
  DWORD size = GetRegionData(b, 0, nullptr);
  std::vector<BYTE> data(size);
  ASSERT_EQ(size, GetRegionData(b, size, reinterpret_cast<RGNDATA *>(data.data())));
  HRGN copy = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA *>(data.data()));
  ASSERT_NE(nullptr, copy);
  EXPECT_TRUE(EqualRgn(b, copy));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, size - 1, reinterpret_cast<RGNDATA *>(data.data())));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  HRGN ellipse = CreateEllipticRgn(0, 0, 10, 6);
  EXPECT_EQ(COMPLEXREGION, GetRgnBox(ellipse, &box));
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(10, box.right);
  EXPECT_FALSE(PtInRegion(ellipse, 0, 0));
  EXPECT_TRUE(PtInRegion(ellipse, 5, 3));
  for (HRGN r : {a, b, hole, copy, ellipse}) DeleteObject(r);
}

TEST_F(ClipTest, ClipRegionsLimitDrawing) {
  Canvas c(12, 6);
  c.Fill(RGB(255, 255, 255));
  // Two rectangles joined, as a preview pane clips to its picture and its rulers.
  HRGN left = CreateRectRgn(0, 0, 3, 6), top = CreateRectRgn(0, 0, 12, 2);
  CombineRgn(left, left, top, RGN_OR);
  EXPECT_EQ(COMPLEXREGION, SelectClipRgn(c.dc(), left));
  DeleteObject(left);  // the DC keeps its own copy
  DeleteObject(top);
  EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(c.dc(), 10, 0, 12, 6));
  PatBlt(c.dc(), 0, 0, 12, 6, BLACKNESS);
  EXPECT_EQ(
      "##########..\n"
      "##########..\n"
      "###.........\n"
      "###.........\n"
      "###.........\n"
      "###.........\n",
      c.Picture(RGB(0, 0, 0)));
  RECT box;
  EXPECT_EQ(COMPLEXREGION, GetClipBox(c.dc(), &box));
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(10, box.right);
  EXPECT_EQ(6, box.bottom);

  // Clip regions are device coordinates: moving the viewport does not move them.
  c.Fill(RGB(255, 255, 255));
  SelectClipRgn(c.dc(), nullptr);
  EXPECT_EQ(SIMPLEREGION, IntersectClipRect(c.dc(), 2, 1, 5, 3));
  SetViewportOrgEx(c.dc(), 3, 0, nullptr);
  EXPECT_EQ(SIMPLEREGION, GetClipBox(c.dc(), &box));
  EXPECT_EQ(-1, box.left);  // logical
  EXPECT_EQ(2, box.right);
  MoveToEx(c.dc(), -3, 1, nullptr);
  LineTo(c.dc(), 9, 1);
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);  // the picture reads device pixels
  EXPECT_EQ("..###.......\n", c.Picture(RGB(0, 0, 0)).substr(13, 13));
  SetViewportOrgEx(c.dc(), 3, 0, nullptr);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(1, GetClipRgn(c.dc(), got));
  HRGN expected = CreateRectRgn(2, 1, 5, 3);
  EXPECT_TRUE(EqualRgn(got, expected));
  SelectClipRgn(c.dc(), nullptr);
  EXPECT_EQ(0, GetClipRgn(c.dc(), got));
  // SaveDC keeps the clip region.
  IntersectClipRect(c.dc(), -3, 0, -2, 1);
  SaveDC(c.dc());
  SelectClipRgn(c.dc(), nullptr);
  RestoreDC(c.dc(), -1);
  EXPECT_EQ(1, GetClipRgn(c.dc(), got));
  SetRectRgn(expected, 0, 0, 1, 1);
  EXPECT_TRUE(EqualRgn(got, expected));
  EXPECT_FALSE(PtVisible(c.dc(), 0, 0));
  EXPECT_TRUE(PtVisible(c.dc(), -3, 0));
  DeleteObject(got);
  DeleteObject(expected);
}

TEST_F(ClipTest, ClipRegionSelectedThroughSelectObject) {
  Canvas c(4, 4);
  HRGN r = CreateRectRgn(1, 1, 2, 2);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SIMPLEREGION)), SelectObject(c.dc(), r));
  c.Fill(RGB(0, 0, 255));
  EXPECT_EQ(1, c.Count(RGB(0, 0, 255)));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(ERROR, ExtSelectClipRgn(c.dc(), nullptr, RGN_AND));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(SIMPLEREGION, ExtSelectClipRgn(c.dc(), nullptr, RGN_COPY));
  c.Fill(RGB(0, 0, 255));
  EXPECT_EQ(16, c.Count(RGB(0, 0, 255)));
  DeleteObject(r);
}

}  // namespace
