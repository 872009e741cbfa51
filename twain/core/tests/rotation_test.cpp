// Turned pages: every colour mode at each rotation through the image-effect library, in bands,
// against a reference turn of the chart; refusals for lack of disk space or of the library.
#include <gtest/gtest.h>

#include "pixtune.h"
#include "scan_fixture.h"
#include "winplat/root.h"

namespace {

using dstest::Area;
using Bytes = std::vector<uint8_t>;

int PixelAt(const Bytes &page, int width, int bpp, int x, int y, int channel) {
  size_t row = (static_cast<size_t>(width) * bpp + 7) / 8;
  if (bpp == 1) return (page[row * y + x / 8] >> (7 - x % 8)) & 1;
  return page[row * y + static_cast<size_t>(x) * (bpp / 8) + channel];
}

// |page| turned by |angle| degrees: 90 counter-clockwise, 270 clockwise.
Bytes Turned(const Bytes &page, int w, int h, int bpp, int angle) {
  int tw = angle == 180 ? w : h, th = angle == 180 ? h : w;
  size_t row = (static_cast<size_t>(tw) * bpp + 7) / 8;
  Bytes out(row * th, 0);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      int sx = angle == 90 ? w - 1 - y : angle == 270 ? y : w - 1 - x;
      int sy = angle == 90 ? x : angle == 270 ? h - 1 - x : h - 1 - y;
      if (bpp == 1) {
        if (PixelAt(page, w, 1, sx, sy, 0)) out[row * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else {
        for (int c = 0; c < bpp / 8; ++c)
          out[row * y + static_cast<size_t>(x) * (bpp / 8) + c] = static_cast<uint8_t>(PixelAt(page, w, bpp, sx, sy, c));
      }
    }
  return out;
}

class RotationTest : public dstest::ScanTest {};

TEST_F(RotationTest, PagesTurnInEveryModeAndDirection) {
  Configure("flatbed = chart:color\n");
  // 600 x 525 pixels: more than one band of 500 either way.
  simscan::Geometry base = Area(150, 2, 4, 3.5);
  static const struct {
    int rotation, angle;
  } turns[] = {{1, 270}, {2, 90}, {3, 180}};
  for (int mode : {0, 1, 2}) {
    simscan::Geometry g = base;
    g.mode = mode;
    const Bytes page = simscan::RenderPage(Chart("chart:color"), g);
    for (const auto &t : turns) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << t.angle << " degrees");
      dialog_.rotation = t.rotation;
      Start(g);
      ASSERT_EQ(0, ScanPage(g));
      CImage &image = assistor_->GetPageImage();
      int w = g.PixelsPerLine(), h = g.Lines();
      EXPECT_EQ(t.angle == 180 ? w : h, image.GetWidth());
      EXPECT_EQ(t.angle == 180 ? h : w, image.GetHeight());
      EXPECT_TRUE(Turned(page, w, h, g.BitsPerPixel(), t.angle) == PageBytes());
      g_LLD.DevMon_Close();
    }
  }
}

TEST_F(RotationTest, TooLittleDiskOrNoLibraryLeavesThePageAndFails) {
  Configure("flatbed = chart:gray\n");
  simscan::Geometry g = Area(75, 1, 2, 2);
  dialog_.rotation = 2;
  // Room for the page (150 x 150 bytes) but not for its turned copy.
  winplat::SetRootSetting("DiskFreeBytes", std::to_string(150 * 150 + 8192));
  Start(g);
  EXPECT_EQ(-1, ScanPage(g));
  winplat::SetRootSetting("DiskFreeBytes", "");
  EXPECT_EQ(g.PixelsPerLine(), assistor_->GetPageImage().GetWidth());
  EXPECT_TRUE(simscan::RenderPage(Chart("chart:gray"), g) == PageBytes());
  g_LLD.DevMon_Close();

  DeleteFileW(TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7Pixtune.dll"));
  Start(g);
  EXPECT_EQ(-1, ScanPage(g));
  g_LLD.DevMon_Close();
  // Without a rotation the library is never needed.
  dialog_.rotation = 0;
  Start(g);
  EXPECT_EQ(0, ScanPage(g));
  g_LLD.DevMon_Close();
}

class EffectBindingTest : public dstest::ScanTest {};

TEST_F(EffectBindingTest, PreviewPipelineByColourMode) {
  HMODULE lib = Pixtune_Load();
  ASSERT_NE(nullptr, lib);
  // A colour ramp band, 24 bits as the preview holds it.
  PixtuneImage image = MakePixtuneImage(16, 4, 24);
  Bytes source(16 * 4 * 3);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 % 251);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ScanSetting s = DefaultScanSetting();
    s.colourMode = mode;
    s.gamma = 18;
    Bytes band = source;
    ASSERT_EQ(0, ApplyPreviewEffects(lib, image, band.data(), s));
    bool gray = true, blackWhite = true;
    for (size_t p = 0; p < band.size(); p += 3) {
      gray = gray && band[p] == band[p + 1] && band[p] == band[p + 2];
      blackWhite = blackWhite && (band[p] == 0 || band[p] == 255);
    }
    EXPECT_EQ(mode != 2, gray);
    EXPECT_EQ(mode == 0, blackWhite);
  }
  // The response curve starts from the identity table.
  BYTE table[256];
  EXPECT_EQ(0, Pixtune_CurveBrightContrast(lib, 0, 0, table));
  EXPECT_EQ(128, table[128]);
  std::vector<BYTE> histogram(kHistogramBytes, 0xEE);
  EXPECT_EQ(0, Pixtune_GetHistogramData(lib, histogram.data(), image, source.data()));
  int32_t pixels;
  memcpy(&pixels, histogram.data() + 4192, sizeof pixels);
  EXPECT_EQ(64, pixels);
  // A descriptor that does not describe its buffer never reaches the library.
  PixtuneImage lying = image;
  lying.bytesPerLine = 3;
  EXPECT_EQ(kPixtuneBadImage, Pixtune_Descreen(lib, lying, source.data()));
  EXPECT_EQ(kPixtuneBadImage, Pixtune_Descreen(lib, image, nullptr));
  Pixtune_Free(lib);

  // A library without the exports answers 5 for each.
  HMODULE other = LoadLibraryW(TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7lld.dll"));
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(5, Pixtune_Descreen(other, image, source.data()));
  EXPECT_EQ(5, Pixtune_RotationImg(other, 90, image, source.data(), image, source.data()));
  ScanSetting s = DefaultScanSetting();
  EXPECT_EQ(5, ApplyPreviewEffects(other, image, source.data(), s));
  Pixtune_SetGrayPreviewFlag(other, 1);
  FreeLibrary(other);
}

}  // namespace
