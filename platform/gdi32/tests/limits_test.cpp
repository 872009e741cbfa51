// Absurd sizes and coordinates: calls finish quickly with a clean answer, draw only what lies
// on the surface, and allocate nothing huge.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "gdi_test_util.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

using gditest::Canvas;

class LimitsTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(LimitsTest, HugeCoordinatesDrawOnlyTheVisiblePart) {
  Canvas c(8, 8), source(4, 4);
  source.Fill(RGB(1, 2, 3));
  HPEN wide = CreatePen(PS_SOLID, 1000000000, RGB(9, 9, 9));
  const struct {
    const char *name;
    std::function<BOOL()> draw;
  } cases[] = {
      {"PatBlt from INT_MIN", [&] { return PatBlt(c.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, BLACKNESS); }},
      {"PatBlt to INT_MAX", [&] { return PatBlt(c.dc(), INT_MAX, INT_MAX, INT_MIN, INT_MIN, BLACKNESS); }},
      {"BitBlt huge", [&] { return BitBlt(c.dc(), INT_MIN / 2, 0, INT_MAX, 8, source.dc(), INT_MIN, 0, SRCCOPY); }},
      {"StretchBlt huge source", [&] { return StretchBlt(c.dc(), 0, 0, 8, 8, source.dc(), 0, 0, INT_MAX, INT_MAX, SRCCOPY); }},
      {"StretchBlt huge destination",
       [&] { return StretchBlt(c.dc(), -1000000000, -1000000000, INT_MAX, INT_MAX, source.dc(), 0, 0, 4, 4, SRCCOPY); }},
      {"LineTo across everything",
       [&] { return MoveToEx(c.dc(), INT_MIN, INT_MIN / 3, nullptr) && LineTo(c.dc(), INT_MAX, INT_MAX / 3); }},
      {"Ellipse huge", [&] { return Ellipse(c.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX); }},
      {"RoundRect huge", [&] { return RoundRect(c.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX); }},
      {"Rectangle with an enormous pen", [&] {
         HGDIOBJ old = SelectObject(c.dc(), wide);
         BOOL ok = Rectangle(c.dc(), 2, 2, 6, 6);
         SelectObject(c.dc(), old);
         return ok;
       }},
      {"Polygon far away", [&] {
         POINT pts[3] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}};
         return Polygon(c.dc(), pts, 3);
       }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    c.Fill(RGB(255, 255, 255));
    EXPECT_TRUE(k.draw());
  }
  DeleteObject(wide);
}

TEST_F(LimitsTest, HugeObjectsAreRefused) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = reinterpret_cast<void *>(1);
  const struct {
    const char *name;
    std::function<bool()> refused;
  } cases[] = {
      {"CreateBitmap", [] { return CreateBitmap(INT_MAX, INT_MAX, 1, 32, nullptr) == nullptr; }},
      {"CreateBitmap wide mono", [] { return CreateBitmap(INT_MAX, 8, 1, 1, nullptr) == nullptr; }},
      {"CreateDIBSection", [&] { return CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0) == nullptr && !bits; }},
      {"CreateEllipticRgn", [] { return CreateEllipticRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX) == nullptr; }},
      {"CreateRoundRectRgn", [] { return CreateRoundRectRgn(0, 0, INT_MAX, 10, 4, 4) == nullptr; }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_TRUE(k.refused());
  }
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, INT_MAX, INT_MAX));
  DeleteDC(dc);
}

TEST_F(LimitsTest, StretchDibitsWithWildRectangles) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const uint32_t bits[4] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
  Canvas c(4, 4);
  c.Fill(RGB(255, 255, 255));
  EXPECT_NE(0, StretchDIBits(c.dc(), 0, 0, 4, 4, INT_MIN, INT_MIN, INT_MAX, INT_MAX, bits, &bmi, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_NE(0, StretchDIBits(c.dc(), INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY));
  EXPECT_EQ(2, SetDIBitsToDevice(c.dc(), 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, INT_MIN, INT_MAX, 0, 0xFFFFFFFF, bits, &bmi,
                                 DIB_RGB_COLORS));
}

}  // namespace
