// Page placement from the DC's geometry: natural size, shrinking and filling, centring on the
// paper, the printable area's offsets, unequal resolutions and scaled devices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout.h"

namespace printclient {
namespace {

// A4 at 600 dpi with 100-pixel margins all round.
constexpr DeviceGeometry kA4{600, 600, 4760, 6816, 4961, 7016, 100, 100};

// Positions count from the printable area's corner, so the margin comes off after centring on the
// paper. A 4 inch wide page on kA4 is 2400 pixels: (4961 - 2400) / 2 = 1280, less 100 gives x
// 1180. With a 1500-pixel margin the same sum gives -220, and Shrink moves the page to 0. Actual
// keeps negative positions and crops instead: 12 inches are 7200 pixels, placed at -1219.
TEST(Layout, PlacesPagesOnTheDevice) {
  static const struct {
    const char *what;
    DeviceGeometry device;
    SourcePage page;
    Fit fit;
    int x, y, w, h;
    // The resolution at which the page's raster has exactly w x h pixels, so it can be drawn 1:1.
    // A 10 inch wide image filling 4760 pixels needs 476 dpi.
    double dpiX, dpiY;
    Area visible;  // empty: all of the page
  } cases[] = {
      {"small page keeps its size, centred on the paper", kA4, {4, 6}, Fit::Shrink, 1180, 1608, 2400, 3600, 600, 600},
      {"A4 page shrinks into the printable area", kA4, {210 / 25.4, 297 / 25.4}, Fit::Shrink, 0, 42, 4760, 6732,
       600 * 4760 / (210 / 25.4 * 600), 600 * 4760 / (210 / 25.4 * 600)},
      {"wide image fills the width", kA4, {10, 5}, Fit::Fill, 0, 2218, 4760, 2380, 476, 476},
      {"small image grows to fill", kA4, {1, 1}, Fit::Fill, 0, 1028, 4760, 4760, 4760, 4760},
      {"small image without fill", kA4, {1, 1}, Fit::Shrink, 2080, 3108, 600, 600, 600, 600},
      {"wide left margin: still centred on the paper", {600, 600, 4561, 6816, 4961, 7016, 300, 100}, {4, 6},
       Fit::Shrink, 980, 1608, 2400, 3600, 600, 600},
      {"centring on the paper would leave the printable area", {600, 600, 3361, 6816, 4961, 7016, 1500, 100}, {4, 6},
       Fit::Shrink, 0, 1608, 2400, 3600, 600, 600},
      {"1200 x 600 dpi", {1200, 600, 9722, 6816, 9922, 7016, 100, 100}, {4, 6}, Fit::Shrink, 2461, 1608, 4800, 3600,
       1200, 600},
      {"scaled job reports 300 dpi: Letter page on it", {300, 300, 2380, 3408, 2480, 3508, 50, 50}, {8.5, 11},
       Fit::Shrink, 0, 164, 2380, 3080, 280, 280},
      {"no paper size: centred in the printable area", {600, 600, 4760, 6816, 0, 0, 0, 0}, {4, 6}, Fit::Shrink, 1180,
       1608, 2400, 3600, 600, 600},
      {"actual size: a small page as with shrink", kA4, {4, 6}, Fit::Actual, 1180, 1608, 2400, 3600, 600, 600},
      {"actual size: an A4 page loses its margins", kA4, {210 / 25.4, 297 / 25.4}, Fit::Actual, -100, -100, 4961, 7016,
       600, 600, {0, 0, 4760, 6816}},
      {"actual size on an enlarging job (1200 dpi reported)", {1200, 1200, 4864, 6368, 5100, 6600, 118, 116}, {8.5, 11},
       Fit::Actual, -2668, -3416, 10200, 13200, 1200, 1200, {0, 0, 4864, 6368}},
      {"actual size: a wide page keeps its height", kA4, {12, 2}, Fit::Actual, -1219, 2808, 7200, 1200, 600, 600,
       {0, 2808, 4760, 1200}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Placement p = PlacePage(c.device, c.page, c.fit);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(c.x, p.x);
    EXPECT_EQ(c.y, p.y);
    EXPECT_EQ(c.w, p.width);
    EXPECT_EQ(c.h, p.height);
    // The raster resolutions are fractions when a page is shrunk, about 575.7 for A4 on kA4, hence
    // a tolerance here and exact checks for the whole pixels above.
    EXPECT_NEAR(c.dpiX, p.rasterDpiX, 1e-6);
    EXPECT_NEAR(c.dpiY, p.rasterDpiY, 1e-6);
    // Cases that leave out the last member get an empty area, which stands for the whole placed
    // rectangle. Cropped cases give their own.
    const Area visible = c.visible.empty() ? Area{c.x, c.y, c.w, c.h} : c.visible;
    EXPECT_EQ(visible.x, p.visible.x);
    EXPECT_EQ(visible.y, p.visible.y);
    EXPECT_EQ(visible.width, p.visible.width);
    EXPECT_EQ(visible.height, p.visible.height);
    // What is drawn is inside the printable area.
    EXPECT_GE(p.visible.x, 0);
    EXPECT_GE(p.visible.y, 0);
    // The limits are the printable size without the offsets, because the visible area is measured
    // from the printable corner too.
    EXPECT_LE(p.visible.x + p.visible.width, c.device.printableW);
    EXPECT_LE(p.visible.y + p.visible.height, c.device.printableH);
  }
}

TEST(Layout, RefusesWhatHasNoSize) {
  // NaN makes every ordered comparison false, so a test such as size <= 0 would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  static const struct {
    const char *what;
    DeviceGeometry device;
    SourcePage page;
  } cases[] = {
      {"no resolution", {0, 600, 4760, 6816, 4961, 7016, 100, 100}, {4, 6}},
      {"no printable area", {600, 600, 0, 6816, 4961, 7016, 100, 100}, {4, 6}},
      {"empty page", kA4, {0, 6}},
      {"negative page", kA4, {4, -6}},
      {"not a number", kA4, {nan, 6}},
      {"infinite", kA4, {std::numeric_limits<double>::infinity(), 6}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The refusal must not depend on the fit: none of the three can make up for a missing size or
    // resolution.
    for (Fit fit : {Fit::Shrink, Fit::Fill, Fit::Actual}) EXPECT_FALSE(PlacePage(c.device, c.page, fit).ok);
  }
  // A page of a thousand feet can be shrunk, not rasterised at its size.
  EXPECT_TRUE(PlacePage(kA4, {12000, 6}, Fit::Shrink).ok);
  // At 600 dpi 12000 inches would be 7,200,000 pixels across, too many for a placement. Shrinking
  // brings the same page down to the printable width of 4760.
  EXPECT_FALSE(PlacePage(kA4, {12000, 6}, Fit::Actual).ok);
}

}  // namespace
}  // namespace printclient
