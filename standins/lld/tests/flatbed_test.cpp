// Flatbed scans: every colour mode and several resolutions and areas deliver the chart's pixels.
#include "lld_fixture.h"

namespace {

simscan::Geometry Area(int dpi, int mode, int left, int top, int right, int bottom, int threshold = 128) {
  simscan::Geometry g;
  g.xres = g.yres = dpi;
  g.mode = mode;
  g.left = left;
  g.top = top;
  g.right = right;
  g.bottom = bottom;
  g.threshold = threshold;
  return g;
}

TEST_F(LldTest, FlatbedDeliversTheChartAtEachModeResolutionAndArea) {
  static const struct {
    const char *what, *chart;
    simscan::Geometry g;
  } cases[] = {
      {"colour 75 dpi, whole glass", "chart:color", Area(75, 2, 0, 0, 10208, 14032)},
      {"colour preview mode 3", "chart:color", Area(75, 3, 0, 0, 10208, 14032)},
      {"gray 150 dpi, ramp", "chart:gray", Area(150, 1, 0, 0, 9921, 3000)},
      {"gray 300 dpi, offset area", "chart:text", Area(300, 1, 1234, 2345, 4321, 5432)},
      {"black and white 300 dpi, text", "chart:text", Area(300, 0, 0, 0, 4800, 2400)},
      {"black and white, odd width and threshold", "chart:gray", Area(200, 0, 17, 0, 1217, 600, 200)},
      {"colour 600 dpi, small area", "chart:color", Area(600, 2, 1100, 1100, 1300, 1300)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Configure(std::string("flatbed = ") + c.chart + "\n");
    void *h = OpenUsb();
    const simscan::Geometry &g = c.g;
    ASSERT_EQ(0, SetScanParameter(h, g.xres, g.yres, g.mode, g.left, g.top, g.right, g.bottom, g.threshold, 0));
    int pixels = 0, lines = 0;
    ASSERT_EQ(0, GetScanParameter(h, &pixels, &lines));
    EXPECT_EQ(g.PixelsPerLine(), pixels);
    EXPECT_EQ(g.Lines(), lines);
    ASSERT_EQ(0, StartScan(h));
    std::vector<uint8_t> page;
    ASSERT_EQ(0, ReadLines(h, lines, g.LineBytes(), &page));
    simscan::PageSource source;
    ASSERT_TRUE(simscan::ParsePageSource(c.chart, &source, nullptr));
    EXPECT_TRUE(page == simscan::RenderPage(source, g));
    // The page is over: a further read reports the end of the data.
    uint8_t extra[16];
    int got = -1;
    EXPECT_EQ(ScanDrv_STATUS_EOF, ReadScanData(h, extra, sizeof extra, &got));
    EXPECT_EQ(0, got);
    EXPECT_EQ(0, Close(h));
  }
}

}  // namespace

namespace {

// The charts' documented pixels, read back through a scan, so the expected pages that other tests
// compute with the same library rest on known values.
TEST_F(LldTest, ChartsShowTheirDocumentedPixels) {
  static const struct {
    const char *what, *chart;
    int dpi, mode, i, j;
    uint8_t r, g, b;
  } cases[] = {
      {"first colour patch", "chart:color", 75, 2, 10, 20, 255, 0, 0},
      {"second patch across", "chart:color", 75, 2, 100, 20, 0, 255, 0},
      {"patch one down, one across", "chart:color", 75, 2, 100, 100, 255, 0, 255},
      {"label start cell", "chart:color", 75, 2, 5, 5, 0, 0, 0},
      {"label bit 0 of page 1", "chart:color", 75, 2, 9, 5, 0, 0, 0},
      {"label bit 1 of page 1", "chart:color", 75, 2, 13, 5, 255, 255, 255},
      {"ramp step 0", "chart:gray", 150, 1, 40, 100, 255, 255, 255},
      {"ramp step 1", "chart:gray", 150, 1, 80, 100, 238, 238, 238},
      {"ramp runs back in the second band", "chart:gray", 150, 1, 80, 200, 17, 17, 17},
      {"text margin", "chart:text", 300, 1, 10, 10, 255, 255, 255},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Configure(std::string("flatbed = ") + c.chart + "\n");
    void *h = OpenUsb();
    ASSERT_EQ(0, SetScanParameter(h, c.dpi, c.dpi, c.mode, 0, 0, 9600, 3600, 128, 0));
    ASSERT_EQ(0, StartScan(h));
    int pixels = 0, lines = 0;
    ASSERT_EQ(0, GetScanParameter(h, &pixels, &lines));
    int bpp = c.mode == 1 ? 1 : 3;
    std::vector<uint8_t> page;
    ASSERT_EQ(0, ReadLines(h, lines, pixels * bpp, &page));
    const uint8_t *p = &page[(static_cast<size_t>(c.j) * pixels + c.i) * bpp];
    if (bpp == 1) {
      EXPECT_EQ(c.r, p[0]);
    } else {
      EXPECT_EQ(c.r, p[0]);
      EXPECT_EQ(c.g, p[1]);
      EXPECT_EQ(c.b, p[2]);
    }
    Close(h);
  }
}

}  // namespace

namespace {

// The preview's request: the whole glass at 75 dpi in preview colour, read in 1914-byte rows.
TEST_F(LldTest, PreviewOfTheWholeGlass) {
  void *h = OpenUsb();
  ASSERT_EQ(0, SetScanParameter(h, 75, 75, 3, 0, 0, 10208, 14032, 127, 0));
  int pixels = 0, lines = 0;
  ASSERT_EQ(0, GetScanParameter(h, &pixels, &lines));
  EXPECT_EQ(638, pixels);
  EXPECT_EQ(877, lines);
  ASSERT_EQ(0, StartScan(h));
  std::vector<uint8_t> page;
  EXPECT_EQ(0, ReadLines(h, 877, 1914, &page));
  Close(h);
}

}  // namespace

namespace {

// Scanning the same page again serves the rows drawn for it before; a scan of anything else (or
// with the rows not kept) draws its own. Every page matches the chart.
TEST_F(LldTest, RepeatedScansServeTheSameRows) {
  static const struct {
    const char *what, *config, *chart;
    int mode;
  } cases[] = {
      {"first scan of the text chart", "flatbed = chart:text\n", "chart:text", 1},
      {"the same scan again", "flatbed = chart:text\n", "chart:text", 1},
      {"another chart, same area", "flatbed = chart:gray\n# other\n", "chart:gray", 1},
      {"same chart in colour", "flatbed = chart:gray\n# other\n", "chart:gray", 2},
      {"rows not kept", "flatbed = chart:gray\ncache.rows = 0\n", "chart:gray", 2},
      {"text again, rows not kept", "flatbed = chart:text\ncache.rows = 0\n# x\n", "chart:text", 2},
  };
  const simscan::Geometry area = Area(150, 1, 300, 200, 6300, 4400);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Configure(c.config);
    simscan::Geometry g = area;
    g.mode = c.mode;
    void *h = OpenUsb();
    ASSERT_EQ(0, SetScanParameter(h, g.xres, g.yres, g.mode, g.left, g.top, g.right, g.bottom, g.threshold, 0));
    ASSERT_EQ(0, StartScan(h));
    std::vector<uint8_t> page;
    ASSERT_EQ(0, ReadLines(h, g.Lines(), g.LineBytes(), &page));
    simscan::PageSource source;
    ASSERT_TRUE(simscan::ParsePageSource(c.chart, &source, nullptr));
    EXPECT_TRUE(page == simscan::RenderPage(source, g));
    EXPECT_EQ(0, Close(h));
  }
}

}  // namespace
