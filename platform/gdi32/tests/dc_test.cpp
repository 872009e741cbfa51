// Device contexts and objects: defaults, selection, stock objects, SaveDC/RestoreDC, GetObjectW.
#include <gtest/gtest.h>

#include <functional>

#include "gdi_test_util.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

class DcTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(DcTest, FreshMemoryDcHoldsOneByOneMonochromeBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(dc));
  HBITMAP stock = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  ASSERT_NE(nullptr, stock);
  BITMAP bm{};
  ASSERT_EQ(static_cast<int>(sizeof(bm)), GetObjectW(stock, sizeof(bm), &bm));
  EXPECT_EQ(1, bm.bmWidth);
  EXPECT_EQ(1, bm.bmHeight);
  EXPECT_EQ(1, bm.bmBitsPixel);
  EXPECT_EQ(GetStockObject(BLACK_PEN), GetCurrentObject(dc, OBJ_PEN));
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetCurrentObject(dc, OBJ_BRUSH));
  EXPECT_EQ(RGB(255, 255, 255), GetBkColor(dc));
  EXPECT_EQ(RGB(0, 0, 0), GetTextColor(dc));
  EXPECT_EQ(OPAQUE, GetBkMode(dc));
  EXPECT_EQ(R2_COPYPEN, GetROP2(dc));
  EXPECT_EQ(BLACKONWHITE, GetStretchBltMode(dc));
  EXPECT_EQ(MM_TEXT, GetMapMode(dc));
  EXPECT_EQ(0u, GetLayout(dc));

  // A bitmap compatible with a fresh memory DC is monochrome; with the display DC it is colour.
  HBITMAP mono = CreateCompatibleBitmap(dc, 10, 4);
  ASSERT_EQ(static_cast<int>(sizeof(bm)), GetObjectW(mono, sizeof(bm), &bm));
  EXPECT_EQ(1, bm.bmBitsPixel);
  EXPECT_EQ(2, bm.bmWidthBytes);
  EXPECT_EQ(nullptr, bm.bmBits);
  HDC display = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, display);
  EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(display));
  HBITMAP color = CreateCompatibleBitmap(display, 10, 4);
  ASSERT_EQ(static_cast<int>(sizeof(bm)), GetObjectW(color, sizeof(bm), &bm));
  EXPECT_EQ(32, bm.bmBitsPixel);
  EXPECT_EQ(40, bm.bmWidthBytes);
  EXPECT_EQ(96, GetDeviceCaps(display, LOGPIXELSY));
  EXPECT_EQ(1024, GetDeviceCaps(display, HORZRES));
  EXPECT_EQ(32, GetDeviceCaps(dc, BITSPIXEL));

  EXPECT_EQ(stock, SelectObject(dc, color));
  EXPECT_EQ(color, SelectObject(dc, stock));
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(color));
  EXPECT_TRUE(DeleteDC(display));
  EXPECT_TRUE(DeleteDC(dc));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetObjectType(dc));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(DcTest, ScreenComesFromRootSettings) {
  wintest::TestRoot root({{"ScreenWidth", "800"}, {"ScreenHeight", "600"}, {"LogPixels", "120"}});
  HDC display = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  EXPECT_EQ(800, GetDeviceCaps(display, HORZRES));
  EXPECT_EQ(600, GetDeviceCaps(display, VERTRES));
  EXPECT_EQ(120, GetDeviceCaps(display, LOGPIXELSX));
  EXPECT_EQ(169, GetDeviceCaps(display, HORZSIZE));
  DeleteDC(display);
}

TEST_F(DcTest, BitmapSelectedInOneDcOnly) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  ASSERT_NE(nullptr, SelectObject(a, bitmap));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, SelectObject(b, bitmap));
  // A window-less display DC takes no bitmap at all.
  HDC display = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  EXPECT_EQ(nullptr, SelectObject(display, bitmap));
  DeleteDC(a);
  EXPECT_NE(nullptr, SelectObject(b, bitmap));
  DeleteDC(b);
  DeleteDC(display);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(DcTest, DeletingSelectedObjectsIsDeferred) {
  gditest::Canvas canvas(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(canvas.dc(), brush);
  EXPECT_TRUE(DeleteObject(brush));
  // Still selected: drawing uses it, and deselecting frees it.
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(RGB(1, 2, 3), canvas.At(2, 2));
  SelectObject(canvas.dc(), old);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0u, GetObjectType(brush));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  // Stock objects survive DeleteObject.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(GetStockObject(BLACK_BRUSH)));
}

TEST_F(DcTest, SaveAndRestoreState) {
  gditest::Canvas canvas(4, 4);
  HDC dc = canvas.dc();
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  EXPECT_EQ(1, SaveDC(dc));
  SelectObject(dc, red);
  SetTextColor(dc, RGB(1, 1, 1));
  SetMapMode(dc, MM_LOMETRIC);
  EXPECT_EQ(2, SaveDC(dc));
  SetBkMode(dc, TRANSPARENT);
  EXPECT_EQ(3, SaveDC(dc));
  SetBkColor(dc, RGB(9, 9, 9));

  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(RGB(255, 255, 255), GetBkColor(dc));
  EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
  EXPECT_TRUE(RestoreDC(dc, 1));  // past level 2 straight to level 1
  EXPECT_EQ(OPAQUE, GetBkMode(dc));
  EXPECT_EQ(RGB(0, 0, 0), GetTextColor(dc));
  EXPECT_EQ(MM_TEXT, GetMapMode(dc));
  EXPECT_EQ(GetStockObject(BLACK_PEN), GetCurrentObject(dc, OBJ_PEN));
  // Levels 1 and 2 are gone now.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(RestoreDC(dc, 1));
  EXPECT_FALSE(RestoreDC(dc, -1));
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_TRUE(DeleteObject(red));
}

// A canvas that saves its memory DC, selects a bitmap, and later restores the DC to take the
// bitmap out before deleting it.
TEST_F(DcTest, RestoreDcReleasesTheSelectedBitmap) {
  HDC display = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(display);
  HGDIOBJ stock = GetCurrentObject(mem, OBJ_BITMAP);
  int saved = SaveDC(mem);
  HBITMAP canvas = CreateCompatibleBitmap(display, 30, 20);
  EXPECT_EQ(stock, SelectObject(mem, canvas));
  EXPECT_EQ(canvas, GetCurrentObject(mem, OBJ_BITMAP));
  ASSERT_TRUE(RestoreDC(mem, saved));
  EXPECT_EQ(stock, GetCurrentObject(mem, OBJ_BITMAP));
  EXPECT_TRUE(DeleteObject(canvas));
  EXPECT_EQ(0u, GetObjectType(canvas));  // gone at once: nothing holds it any more
  // The restored DC can take the bitmap's successor.
  HBITMAP next = CreateCompatibleBitmap(display, 10, 10);
  EXPECT_EQ(stock, SelectObject(mem, next));
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(next));
  EXPECT_EQ(0u, GetObjectType(next));
  DeleteDC(display);
}

TEST_F(DcTest, GetObjectSizesAndKinds) {
  HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  LOGPEN lp{};
  LOGBRUSH lb{};
  EXPECT_EQ(static_cast<int>(sizeof(LOGPEN)), GetObjectW(pen, 0, nullptr));
  EXPECT_EQ(static_cast<int>(sizeof(LOGPEN)), GetObjectW(pen, sizeof(lp), &lp));
  EXPECT_EQ(static_cast<UINT>(PS_DOT), lp.lopnStyle);
  EXPECT_EQ(RGB(1, 2, 3), lp.lopnColor);
  EXPECT_EQ(0, GetObjectW(pen, sizeof(lp) - 1, &lp));
  EXPECT_EQ(static_cast<int>(sizeof(LOGBRUSH)), GetObjectW(hatch, sizeof(lb), &lb));
  EXPECT_EQ(static_cast<UINT>(BS_HATCHED), lb.lbStyle);
  EXPECT_EQ(static_cast<ULONG_PTR>(HS_CROSS), lb.lbHatch);
  EXPECT_EQ(0, GetObjectW(rgn, sizeof(lb), &lb));
  EXPECT_EQ(static_cast<DWORD>(OBJ_REGION), GetObjectType(rgn));
  EXPECT_EQ(static_cast<DWORD>(OBJ_PAL), GetObjectType(GetStockObject(DEFAULT_PALETTE)));
  WORD entries = 0;
  EXPECT_EQ(2, GetObjectW(GetStockObject(DEFAULT_PALETTE), sizeof(entries), &entries));
  EXPECT_EQ(20, entries);

  gditest::Canvas dib(5, 3, 24, false);
  DIBSECTION ds{};
  EXPECT_EQ(static_cast<int>(sizeof(DIBSECTION)), GetObjectW(dib.bitmap(), sizeof(ds), &ds));
  EXPECT_EQ(dib.bits(), ds.dsBm.bmBits);
  EXPECT_EQ(16, ds.dsBm.bmWidthBytes);
  EXPECT_EQ(3, ds.dsBm.bmHeight);
  EXPECT_EQ(3, ds.dsBmih.biHeight);
  EXPECT_EQ(48u, ds.dsBmih.biSizeImage);
  BITMAP bm{};
  EXPECT_EQ(static_cast<int>(sizeof(BITMAP)), GetObjectW(dib.bitmap(), sizeof(bm), &bm));
  EXPECT_EQ(dib.bits(), bm.bmBits);
  DeleteObject(pen);
  DeleteObject(hatch);
  DeleteObject(rgn);
}

TEST_F(DcTest, InvalidArguments) {
  HDC dc = CreateCompatibleDC(nullptr);
  HDC bad = reinterpret_cast<HDC>(0x1234);
  const struct {
    const char *name;
    std::function<bool()> fails;
    DWORD error;
  } cases[] = {
      {"CreatePen bad style", [] { return CreatePen(9, 1, 0) == nullptr; }, ERROR_INVALID_PARAMETER},
      {"CreateHatchBrush bad hatch", [] { return CreateHatchBrush(6, 0) == nullptr; }, ERROR_INVALID_PARAMETER},
      {"SetBkMode 0", [&] { return SetBkMode(dc, 0) == 0; }, ERROR_INVALID_PARAMETER},
      {"SetROP2 17", [&] { return SetROP2(dc, 17) == 0; }, ERROR_INVALID_PARAMETER},
      {"CreateDCW unknown driver", [] { return CreateDCW(TEXT("NOSUCH"), nullptr, nullptr, nullptr) == nullptr; },
       ERROR_INVALID_PARAMETER},
      {"GetDeviceCaps bad DC", [&] { return GetDeviceCaps(bad, LOGPIXELSX) == 0; }, ERROR_INVALID_HANDLE},
      {"SelectObject bad handle", [&] { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x4321)) == nullptr; },
       ERROR_INVALID_HANDLE},
      {"DeleteObject on a DC", [&] { return !DeleteObject(dc); }, ERROR_INVALID_HANDLE},
      {"PatBlt with a source ROP", [&] { return !PatBlt(dc, 0, 0, 1, 1, SRCCOPY); }, ERROR_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(c.error, GetLastError());
  }
  DeleteDC(dc);
}

}  // namespace
