// The interfaces the window layer and the text code use: DCs over a window's part of a
// surface, their clipping and mirroring, the text hooks, FillRect's fill and PNG output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "gdi_test_util.h"
#include "windows.h"
#include "winplat/gdi.h"
#include "winplat/raster.h"
#include "wintest/test_root.h"

namespace {

using gditest::Hex;
using winplat::gdi::Surface;

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = std::make_shared<Surface>();
    ASSERT_TRUE(winplat::gdi::AllocateSurface(surface_.get(), 20, 10, 32));
  }
  COLORREF At(int x, int y) const { return winplat::gdi::PixelToColor(*surface_, winplat::gdi::ReadPixel(*surface_, x, y)); }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < surface_->height; ++y)
      for (int x = 0; x < surface_->width; ++x) n += At(x, y) == c;
    return n;
  }
  wintest::TestRoot root_;
  std::shared_ptr<Surface> surface_;
};

TEST_F(SurfaceTest, WindowDcDrawsInsideItsPart) {
  // A child whose client starts at (5, 2), 10 x 6, of which only x < 12 is visible.
  HDC dc = winplat::gdi::CreateSurfaceDC(surface_, POINT{5, 2}, RECT{5, 2, 12, 8}, false, SIZE{10, 6});
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(dc));
  EXPECT_EQ(surface_, winplat::gdi::SurfaceOfDC(dc));
  ASSERT_TRUE(PatBlt(dc, -10, -10, 100, 100, WHITENESS));
  EXPECT_EQ(7 * 6, Count(RGB(255, 255, 255)));
  EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(At(5, 2)));
  EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(At(12, 2)));
  EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(GetPixel(dc, 0, 0)));
  EXPECT_EQ(CLR_INVALID, GetPixel(dc, 8, 0));  // not visible
  RECT box;
  EXPECT_EQ(SIMPLEREGION, GetClipBox(dc, &box));
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(7, box.right);

  // BeginPaint narrows the visible part to the update region.
  HRGN update = CreateRectRgn(6, 3, 8, 4);
  ASSERT_TRUE(winplat::gdi::SetSurfaceDCVisibleRegion(dc, update));
  ASSERT_TRUE(PatBlt(dc, 0, 0, 10, 6, BLACKNESS));
  EXPECT_EQ(7 * 6 - 2, Count(RGB(255, 255, 255)));
  ASSERT_TRUE(winplat::gdi::SetSurfaceDCVisibleRegion(dc, nullptr));
  // The window moved: same DC, new place.
  ASSERT_TRUE(winplat::gdi::SetSurfaceDCGeometry(dc, POINT{0, 0}, RECT{0, 0, 2, 2}, SIZE{2, 2}));
  ASSERT_TRUE(PatBlt(dc, 0, 0, 10, 6, BLACKNESS));
  EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(At(1, 1)));
  DeleteObject(update);
  DeleteDC(dc);
}

TEST_F(SurfaceTest, MirroredWindowDc) {
  HDC dc = winplat::gdi::CreateSurfaceDC(surface_, POINT{4, 0}, RECT{4, 0, 14, 10}, true, SIZE{10, 10});
  EXPECT_EQ(static_cast<DWORD>(LAYOUT_RTL), GetLayout(dc));
  ASSERT_TRUE(PatBlt(dc, 0, 0, 2, 1, WHITENESS));
  EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(At(12, 0)));
  EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(At(13, 0)));
  EXPECT_EQ(2, Count(RGB(255, 255, 255)));
  // A memory DC made from it draws left to right.
  HDC mem = CreateCompatibleDC(dc);
  EXPECT_EQ(0u, GetLayout(mem));
  DeleteDC(mem);
  DeleteDC(dc);
}

TEST_F(SurfaceTest, TextHooks) {
  HDC dc = winplat::gdi::CreateSurfaceDC(surface_, POINT{2, 1}, RECT{2, 1, 18, 9}, false, SIZE{16, 8});
  SetTextColor(dc, RGB(200, 0, 0));
  SetBkColor(dc, RGB(0, 0, 100));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_UPDATECP);
  SetViewportOrgEx(dc, 3, 0, nullptr);
  MoveToEx(dc, 1, 2, nullptr);
  winplat::gdi::TextState state{};
  ASSERT_TRUE(winplat::gdi::GetTextState(dc, &state));
  EXPECT_EQ(RGB(200, 0, 0), state.textColor);
  EXPECT_EQ(RGB(0, 0, 100), state.bkColor);
  EXPECT_EQ(TRANSPARENT, state.bkMode);
  EXPECT_EQ(static_cast<UINT>(TA_BASELINE | TA_UPDATECP), state.textAlign);
  EXPECT_EQ(6, state.currentPosition.x);  // surface coordinates: 1 + 3 + 2
  EXPECT_EQ(3, state.currentPosition.y);
  EXPECT_EQ(GM_COMPATIBLE, state.graphicsMode);
  winplat::gdi::SetCurrentPositionDevice(dc, POINT{10, 4});
  POINT cp;
  GetCurrentPositionEx(dc, &cp);
  EXPECT_EQ(5, cp.x);
  EXPECT_EQ(3, cp.y);
  POINT pts[1] = {{0, 0}};
  ASSERT_TRUE(winplat::gdi::LogicalToDevice(dc, pts, 1));
  EXPECT_EQ(5, pts[0].x);
  double sx = 0, sy = 0;
  ASSERT_TRUE(winplat::gdi::LogicalScale(dc, &sx, &sy));
  EXPECT_DOUBLE_EQ(1.0, sx);

  // Coverage blends inside the clip: full, half, none; the left column lies outside the DC.
  const uint8_t coverage[3] = {255, 128, 0};
  winplat::gdi::BlendCoverage(dc, RECT{1, 5, 4, 6}, coverage, 3, RGB(200, 0, 0));
  EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(At(1, 5)));
  EXPECT_EQ(Hex(RGB(100, 0, 0)), Hex(At(2, 5)));
  EXPECT_EQ(Hex(RGB(0, 0, 0)), Hex(At(3, 5)));
  winplat::gdi::FillDeviceRect(dc, RECT{0, 7, 20, 10}, RGB(0, 0, 100));
  EXPECT_EQ(16 * 2, Count(RGB(0, 0, 100)));
  DeleteDC(dc);
}

TEST_F(SurfaceTest, FillRectWithBrushAndPng) {
  HDC dc = winplat::gdi::CreateSurfaceDC(surface_, POINT{0, 0}, RECT{0, 0, 20, 10}, false);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  ASSERT_TRUE(winplat::gdi::FillRectWithBrush(dc, RECT{1, 1, 5, 3}, blue, PATCOPY));
  EXPECT_EQ(8, Count(RGB(0, 0, 255)));
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetCurrentObject(dc, OBJ_BRUSH));
  ASSERT_TRUE(winplat::gdi::FillRectWithBrush(dc, RECT{1, 1, 3, 2}, nullptr, DSTINVERT));
  EXPECT_EQ(6, Count(RGB(0, 0, 255)));
  EXPECT_EQ(2, Count(RGB(255, 255, 0)));
  ASSERT_TRUE(winplat::gdi::FillRectWithBrush(dc, RECT{5, 5, 1, 1}, blue, PATCOPY));  // empty: nothing
  EXPECT_EQ(6, Count(RGB(0, 0, 255)));
  DeleteObject(blue);
  DeleteDC(dc);

  std::string path = root_.dir() + "/shot.png";
  ASSERT_TRUE(winplat::gdi::WriteSurfacePng(*surface_, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 33u);
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(0, std::memcmp(png.data(), signature, 8));
  EXPECT_EQ(20, (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19]);
  EXPECT_EQ(10, (png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23]);
  EXPECT_FALSE(winplat::gdi::WriteSurfacePng(*surface_, root_.dir() + "/no/such/folder/x.png"));
}

}  // namespace
