// The page library itself: turned pages, the configuration text and page-source names.
#include <gtest/gtest.h>

#include "simscan/simscan.h"

namespace {

// Bit i of a 1-bit row, or the i-th pixel's bytes.
std::vector<uint8_t> PixelAt(const std::vector<uint8_t> &page, const simscan::Geometry &g, int i, int j) {
  const uint8_t *row = page.data() + static_cast<size_t>(j) * g.LineBytes();
  if (g.BitsPerPixel() == 1) return {static_cast<uint8_t>((row[i >> 3] >> (7 - (i & 7))) & 1)};
  int n = g.BitsPerPixel() / 8;
  return std::vector<uint8_t>(row + i * n, row + (i + 1) * n);
}

TEST(SimscanTest, TurnedPageIsThePageTurnedBy180Degrees) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    simscan::Geometry g;
    g.xres = g.yres = 100;
    g.mode = mode;
    g.left = 36;
    g.right = 36 + 1212;  // 101 pixels: a 1-bit row ends inside a byte
    g.bottom = 1500;
    simscan::PageSource upright;
    upright.chart = simscan::Chart::Text;
    upright.label = 7;
    simscan::PageSource turned = upright;
    turned.turned = true;
    auto a = simscan::RenderPage(upright, g), b = simscan::RenderPage(turned, g);
    const int w = g.PixelsPerLine(), h = g.Lines();
    ASSERT_EQ(101, w);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) ASSERT_EQ(PixelAt(a, g, i, j), PixelAt(b, g, w - 1 - i, h - 1 - j)) << i << "," << j;
    if (mode == 0) {
      // The padding bits after the last pixel stay clear.
      for (int j = 0; j < h; ++j) EXPECT_EQ(0, b[static_cast<size_t>(j) * g.LineBytes() + 12] & 0x07);
    }
  }
}

TEST(SimscanTest, ConfigurationAndPageSources) {
  simscan::Config c = simscan::Config::Parse("a = 1\n  b=two words # comment\n#c = 3\nbad line\nn = 12x\n");
  EXPECT_EQ(1, c.GetInt("a", 0));
  EXPECT_EQ("two words", c.Get("b"));
  EXPECT_FALSE(c.Has("c"));
  EXPECT_EQ(5, c.GetInt("n", 5));  // not a number: the default
  simscan::PageSource s;
  std::string path;
  EXPECT_TRUE(simscan::ParsePageSource("chart:gray", &s, &path));
  EXPECT_EQ(simscan::Chart::GrayRamp, s.chart);
  EXPECT_TRUE(simscan::ParsePageSource("file:C:\\pages\\a.png", &s, &path));
  EXPECT_EQ("C:\\pages\\a.png", path);
  EXPECT_FALSE(simscan::ParsePageSource("chart:plaid", &s, &path));
  EXPECT_FALSE(simscan::ParsePageSource("file:", &s, &path));
  std::string error;
  simscan::Picture p;
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_FALSE(simscan::DecodePng(junk, sizeof junk, &p, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
