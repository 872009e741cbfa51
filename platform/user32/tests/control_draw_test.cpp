// user32's drawing helpers on a memory DC: FillRect with system-colour brushes, FrameRect,
// InvertRect, DrawFocusRect, the 3-D edges of DrawEdge and the glyphs of DrawFrameControl.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    Clear(RGB(10, 20, 30));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Clear(COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    RECT all{0, 0, 40, 40};
    FillRect(dc_, &all, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) { return GetPixel(dc_, x, y); }

  wintest::TestRoot root_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(DrawTest, RectanglesOfBrushes) {
  RECT r{5, 5, 15, 10};
  EXPECT_TRUE(FillRect(dc_, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), At(5, 5));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), At(14, 9));
  EXPECT_EQ(RGB(10, 20, 30), At(15, 9));  // right and bottom edges are outside
  EXPECT_EQ(RGB(10, 20, 30), At(14, 10));

  Clear(RGB(10, 20, 30));
  RECT f{2, 2, 12, 8};
  EXPECT_TRUE(FrameRect(dc_, &f, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_EQ(RGB(255, 255, 255), At(2, 2));
  EXPECT_EQ(RGB(255, 255, 255), At(11, 7));
  EXPECT_EQ(RGB(10, 20, 30), At(5, 5));

  EXPECT_TRUE(InvertRect(dc_, &f));
  EXPECT_EQ(RGB(245, 235, 225), At(5, 5));
  EXPECT_EQ(RGB(0, 0, 0), At(2, 2));
  InvertRect(dc_, &f);
  EXPECT_EQ(RGB(10, 20, 30), At(5, 5));

  // A focus rectangle inverts every other pixel of its outline; twice, it is gone.
  RECT focus{10, 10, 20, 16};
  EXPECT_TRUE(DrawFocusRect(dc_, &focus));
  EXPECT_EQ(RGB(245, 235, 225), At(10, 10));
  EXPECT_EQ(RGB(10, 20, 30), At(11, 10));
  EXPECT_EQ(RGB(245, 235, 225), At(12, 10));
  EXPECT_EQ(RGB(10, 20, 30), At(15, 13));  // inside is untouched
  DrawFocusRect(dc_, &focus);
  for (int x = 10; x < 20; ++x) EXPECT_EQ(RGB(10, 20, 30), At(x, 10)) << x;
  EXPECT_FALSE(FillRect(dc_, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)));
}

TEST_F(DrawTest, EdgesHaveTheClassicColours) {
  static const struct {
    const char *name;
    UINT edge, flags;
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  } cases[] = {
      {"raised", EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
      {"raised soft", EDGE_RAISED, BF_RECT | BF_SOFT, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DSHADOW},
      {"sunken", EDGE_SUNKEN, BF_RECT, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {"etched", EDGE_ETCHED, BF_RECT, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DHILIGHT, COLOR_3DSHADOW},
      {"bump", EDGE_BUMP, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {"flat", EDGE_SUNKEN, BF_RECT | BF_FLAT, COLOR_3DSHADOW, COLOR_3DSHADOW, COLOR_3DFACE, COLOR_3DFACE},
      {"mono", EDGE_SUNKEN, BF_RECT | BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW, COLOR_WINDOW},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Clear(RGB(10, 20, 30));
    RECT r{4, 4, 20, 20};
    EXPECT_TRUE(DrawEdge(dc_, &r, c.edge, c.flags | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(GetSysColor(c.outerTopLeft), At(4, 10));
    EXPECT_EQ(GetSysColor(c.outerTopLeft), At(10, 4));
    EXPECT_EQ(GetSysColor(c.outerBottomRight), At(19, 10));
    EXPECT_EQ(GetSysColor(c.outerBottomRight), At(10, 19));
    EXPECT_EQ(GetSysColor(c.innerTopLeft), At(5, 10));
    EXPECT_EQ(GetSysColor(c.innerBottomRight), At(18, 10));
    // The far corners belong to the bottom and right lines.
    EXPECT_EQ(GetSysColor(c.outerBottomRight), At(19, 4));
    EXPECT_EQ(GetSysColor(c.outerBottomRight), At(4, 19));
    EXPECT_EQ((RECT{6, 6, 18, 18}).left, r.left);
    EXPECT_EQ(18, r.bottom);
    EXPECT_EQ(GetSysColor(c.flags & BF_MONO ? COLOR_WINDOW : COLOR_3DFACE), At(10, 10));
  }
  // Only the sides asked for.
  Clear(RGB(10, 20, 30));
  RECT top{4, 4, 20, 20};
  DrawEdge(dc_, &top, EDGE_ETCHED, BF_TOP);
  EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), At(10, 4));
  EXPECT_EQ(GetSysColor(COLOR_3DHILIGHT), At(10, 5));
  EXPECT_EQ(RGB(10, 20, 30), At(4, 10));
  EXPECT_EQ(RGB(10, 20, 30), At(10, 19));
}

TEST_F(DrawTest, FrameControlsDrawButtonsAndGlyphs) {
  static const struct {
    const char *name;
    UINT type, state;
    int x, y;
    int colour;  // COLOR_* index the pixel takes, or -1 for black
  } cases[] = {
      {"push", DFC_BUTTON, DFCS_BUTTONPUSH, 0, 0, COLOR_3DHILIGHT},
      {"pushed", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, 0, 0, COLOR_3DDKSHADOW},
      {"check box", DFC_BUTTON, DFCS_BUTTONCHECK, 6, 6, COLOR_WINDOW},
      {"checked", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, 6, 8, COLOR_WINDOWTEXT},
      {"inactive check", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE, 6, 6, COLOR_3DFACE},
      {"radio", DFC_BUTTON, DFCS_BUTTONRADIO, 6, 6, COLOR_WINDOW},
      {"radio dot", DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, 13 / 2 + 0, 13 / 2 + 0, COLOR_WINDOWTEXT},
      {"scroll down arrow", DFC_SCROLL, DFCS_SCROLLDOWN, 6, 6, COLOR_BTNTEXT},
      {"close box", DFC_CAPTION, DFCS_CAPTIONCLOSE, 3, 3, COLOR_3DFACE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Clear(RGB(10, 20, 30));
    RECT r{0, 0, 13, 13};
    EXPECT_TRUE(DrawFrameControl(dc_, &r, c.type, c.state));
    EXPECT_EQ(GetSysColor(c.colour), At(c.x, c.y));
  }
  RECT r{0, 0, 13, 13};
  EXPECT_FALSE(DrawFrameControl(dc_, &r, 99, 0));
  // DFCS_ADJUSTRECT leaves the push button's inside.
  RECT adjust{0, 0, 20, 20};
  DrawFrameControl(dc_, &adjust, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  EXPECT_EQ(2, adjust.left);
  EXPECT_EQ(18, adjust.bottom);
}

}  // namespace
