// Watermarks: the blend rules, the text origin, BMP files checked against their length, the
// bitmap stretched over the page and over poster bands, and the rotated text's ink.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "capture_printer.h"
#include "page_pipeline.h"
#include "watermark.h"
#include "wintest/test_root.h"
#include "zj_sink.h"

using rendertest::CapturedPrinter;
using rendertest::CapturePrinter;

namespace {

void Put16(std::vector<BYTE> &b, size_t at, unsigned v) { rendertest::PutLE(b, at, v, 2); }
void Put32(std::vector<BYTE> &b, size_t at, unsigned v) { rendertest::PutLE(b, at, v, 4); }
using rendertest::Bmp2x2;

// An 8-bit core-header BMP of 4 x 1 with a 256-entry palette.
std::vector<BYTE> CoreBmp() {
  std::vector<BYTE> b(14 + 12 + 256 * 3 + 4, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, unsigned(b.size()));
  Put32(b, 10, 14 + 12 + 256 * 3);
  Put32(b, 14, 12);
  Put16(b, 18, 4);
  Put16(b, 20, 1);
  Put16(b, 22, 1);
  Put16(b, 24, 8);
  return b;
}

TEST(Watermark, BlendRules) {
  EXPECT_EQ(127, TextWatermarkInk(50));
  EXPECT_EQ(229, TextWatermarkInk(10));
  EXPECT_EQ(25, TextWatermarkInk(90));
  static const struct {
    BYTE page, mark;
    int strength;
    BYTE want;
  } cases[] = {
      {100, 127, 40, 126}, {230, 127, 40, 246}, {0, 127, 40, 0},   {255, 127, 40, 127},
      {100, 255, 40, 100}, {100, 76, 200, 224}, {50, 76, 200, 210}, {255, 255, 200, 255},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.want, BlendPixel(c.page, c.mark, c.strength)) << int(c.page) << " under " << int(c.mark);
}

TEST(Watermark, TextOriginFollowsTheAngle) {
  EXPECT_EQ(-450, WatermarkEscapement(-45));
  EXPECT_EQ(400, WatermarkEscapement(400));
  EXPECT_EQ(-3500, WatermarkEscapement(-350));
  static const struct {
    LONG xc, yc, cx, cy, escapement, x, y;
  } cases[] = {
      {768, 1632, 400, 100, 0, 568, 1582},     {768, 1632, 400, 100, 900, 717, 1831},
      {768, 1632, 400, 100, -450, 661, 1455},  {460, 2284, 300, 80, 450, 325, 2361},
      {768, 1632, 401, 101, 1800, 968, 1682},
  };
  for (const auto &c : cases) {
    POINT p = TextWatermarkOrigin(c.xc, c.yc, c.cx, c.cy, c.escapement);
    EXPECT_EQ(c.x, p.x) << c.escapement;
    EXPECT_EQ(c.y, p.y) << c.escapement;
  }
  POINT centred = TextWatermarkCentre(1536, 3264, FALSE, 30, 70), placed = TextWatermarkCentre(1536, 3264, TRUE, 30, 70);
  EXPECT_EQ(768, centred.x);
  EXPECT_EQ(1632, centred.y);
  EXPECT_EQ(460, placed.x);
  EXPECT_EQ(2284, placed.y);
}

TEST(Watermark, BmpFilesAreCheckedAgainstTheirLength) {
  const BYTE rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  BmpImage img;
  std::vector<BYTE> good = Bmp2x2(rgb), core = CoreBmp();
  ASSERT_TRUE(ParseWatermarkBmp(good.data(), good.size(), &img));
  EXPECT_EQ(2, img.width);
  EXPECT_EQ(2, img.height);
  EXPECT_EQ(good.data() + 54, img.bits);
  ASSERT_TRUE(ParseWatermarkBmp(core.data(), core.size(), &img));
  EXPECT_EQ(4, img.width);
  EXPECT_EQ(12u + 256 * 3, img.infoBytes);
  static const struct {
    const char *name;
    bool core;
    void (*spoil)(std::vector<BYTE> &);
  } bad[] = {
      {"no BM", false, [](std::vector<BYTE> &b) { b[1] = 'X'; }},
      {"stored size differs", false, [](std::vector<BYTE> &b) { Put32(b, 2, unsigned(b.size() + 1)); }},
      {"truncated pixels", false, [](std::vector<BYTE> &b) { b.resize(b.size() - 4); Put32(b, 2, unsigned(b.size())); }},
      {"pixels past the end", false, [](std::vector<BYTE> &b) { Put32(b, 10, 60); }},
      {"offset inside the header", false, [](std::vector<BYTE> &b) { Put32(b, 10, 40); }},
      {"header size", false, [](std::vector<BYTE> &b) { Put32(b, 14, 64); }},
      {"header past the end", false, [](std::vector<BYTE> &b) { Put32(b, 14, 124); }},
      {"zero width", false, [](std::vector<BYTE> &b) { Put32(b, 18, 0); }},
      {"negative width", false, [](std::vector<BYTE> &b) { Put32(b, 18, 0xFFFFFFFE); }},
      {"huge height", false, [](std::vector<BYTE> &b) { Put32(b, 22, 0x7FFFFFFF); }},
      {"bit count 3", false, [](std::vector<BYTE> &b) { Put16(b, 28, 3); }},
      {"planes", false, [](std::vector<BYTE> &b) { Put16(b, 26, 2); }},
      {"run-length", false, [](std::vector<BYTE> &b) { Put32(b, 30, BI_RLE8); }},
      {"rows wider than the file", true, [](std::vector<BYTE> &b) { Put16(b, 18, 40); }},
      {"palette overlaps pixels", true, [](std::vector<BYTE> &b) { Put32(b, 10, 14 + 12 + 100); }},
      {"too short for a header", false, [](std::vector<BYTE> &b) { b.resize(20); Put32(b, 2, 20); }},
  };
  for (const auto &c : bad) {
    std::vector<BYTE> b = c.core ? CoreBmp() : Bmp2x2(rgb);
    c.spoil(b);
    EXPECT_FALSE(ParseWatermarkBmp(b.data(), b.size(), &img)) << c.name;
  }
  std::vector<BYTE> palette = Bmp2x2(rgb);
  Put16(palette, 28, 8);
  Put32(palette, 46, 257);
  EXPECT_FALSE(ParseWatermarkBmp(palette.data(), palette.size(), &img)) << "more colours than 8 bits hold";
}

// A job on 75 x 148 mm paper (1536 x 3264) with a bitmap watermark from a file in the test root.
struct BitmapJob {
  explicit BitmapJob(wintest::TestRoot &root, const std::vector<BYTE> &bmp, int multipleUp = 1) {
    DRVDEVMODE dm;
    DefaultDrvDevmode(&dm);
    dm.dmPublic.dmPaperSize = 256;
    dm.dmPublic.dmPaperWidth = 750;
    dm.dmPublic.dmPaperLength = 1480;
    dm.dmPrivate.MultipleUp = WORD(multipleUp);
    ValidateDevmodePriv(&dm.dmPublic);
    EXPECT_TRUE(InitSettingsFromDevmode(dm, &job.s));
    job.s.watermarkType = 2;
    std::u16string path = u"C:\\mark.bmp";
    path.copy(reinterpret_cast<char16_t *>(job.s.watermarkBitmap), 259);
    std::ofstream(root.HostPath("mark.bmp"), std::ios::binary).write(reinterpret_cast<const char *>(bmp.data()), std::streamsize(bmp.size()));
    EXPECT_TRUE(AllocatePageBuffers(&job));
  }
  ~BitmapJob() { FreePageBuffers(&job); }
  BYTE At(LONG x, LONG y) const { return job.pageBitmap[size_t(y) * size_t(job.s.surfaceWidth) + size_t(x)]; }
  PageJob job;
};

TEST(Watermark, OpaqueBitmapFillsOnlyWhitePixels) {
  wintest::TestRoot root;
  BitmapJob b(root, Bmp2x2({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}));
  PageJob &job = b.job;
  ASSERT_EQ(1536, job.s.surfaceWidth);
  job.pageBitmap[10 * 1536 + 10] = 0;
  job.pageBitmap[10 * 1536 + 11] = 100;
  ASSERT_TRUE(ApplyWatermark(&job));
  EXPECT_EQ(0, b.At(10, 10));
  EXPECT_EQ(100, b.At(11, 10));
  // The bitmap covers the page, each source pixel a quarter: red, green / blue, white as grays.
  const struct {
    LONG x0, y0;
    BYTE gray;
  } quarters[] = {{0, 0, 76}, {768, 0, 149}, {0, 1632, 29}, {768, 1632, 255}};
  for (const auto &q : quarters) {
    size_t wrong = 0;
    for (LONG y = q.y0; y < q.y0 + 1632; ++y)
      for (LONG x = q.x0; x < q.x0 + 768; ++x)
        if (b.At(x, y) != q.gray && !(y == 10 && (x == 10 || x == 11))) ++wrong;
    EXPECT_EQ(0u, wrong) << q.x0 << "," << q.y0;
  }
}

TEST(Watermark, TransparentBitmapLightensInk) {
  wintest::TestRoot root;
  BitmapJob b(root, Bmp2x2({{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}}));
  b.job.s.watermarkTransparent = 1;
  b.job.pageBitmap[0] = 0;
  b.job.pageBitmap[1] = 100;
  b.job.pageBitmap[2] = 50;
  ASSERT_TRUE(ApplyWatermark(&b.job));
  EXPECT_EQ(0, b.At(0, 0));
  EXPECT_EQ(224, b.At(1, 0));
  EXPECT_EQ(210, b.At(2, 0));
  EXPECT_EQ(76, b.At(3, 0));
}

TEST(Watermark, BadFileLeavesThePageAlone) {
  wintest::TestRoot root;
  std::vector<BYTE> bmp = Bmp2x2({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  Put32(bmp, 2, unsigned(bmp.size()) + 2);
  BitmapJob b(root, bmp);
  EXPECT_FALSE(ApplyWatermark(&b.job));
  EXPECT_EQ(255, b.At(0, 0));
  b.job.s.watermarkBitmap[0] = 0;
  EXPECT_FALSE(ApplyWatermark(&b.job));
}

TEST(Watermark, NupPageGetsItAtItsReducedSize) {
  wintest::TestRoot root;
  BitmapJob b(root, Bmp2x2({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), 4);
  ASSERT_TRUE(ApplyWatermark(&b.job));
  const LONG w = b.job.s.printableWidth, h = b.job.s.printableHeight;
  EXPECT_EQ(760, w);
  EXPECT_EQ(0, b.At(w - 1, h - 1));
  EXPECT_EQ(255, b.At(w, 0));
  EXPECT_EQ(255, b.At(0, h));
}

// Sheets of a job: 1 where a sheet is all toner, 0 where it is blank, -1 otherwise.
std::vector<int> Coverage(const devsink::SinkJob &job) {
  std::vector<int> out;
  for (const auto &p : job.pages) {
    size_t ones = 0;
    for (BYTE v : p.bitmap) ones += v == 0xFF;
    out.push_back(ones == p.bitmap.size() ? 1 : std::all_of(p.bitmap.begin(), p.bitmap.end(), [](BYTE v) { return v == 0; }) ? 0 : -1);
  }
  return out;
}

TEST(Watermark, PosterBandsShowTheirOwnPartAndFirstPageOnlyCountsBands) {
  wintest::TestRoot root;
  for (bool firstOnly : {false, true}) {
    SCOPED_TRACE(firstOnly ? "first page only" : "every page");
    BitmapJob b(root, Bmp2x2({{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}), 22);
    PageJob &job = b.job;
    ASSERT_TRUE(job.s.banding);
    job.s.firstPageOnly = firstOnly;
    CapturedPrinter cap;
    job.out = CapturePrinter(&cap);
    ASSERT_TRUE(StartJobWorker(&job));
    job.jobFlags |= kJobHeaderWritten;
    BYTE band = 0;
    job.bandOrigin = POINTL{0, 0};
    for (int page = 0; page < 2; ++page) {
      do {
        ASSERT_TRUE(EndPageWorker(&job) && SendPageWorker(&job));
        NextBandOrigin(job.s, &band, &job.bandOrigin);
      } while (job.bandOrigin.x >= 0);
      band = 0;
      job.bandOrigin = POINTL{0, 0};
    }
    ASSERT_TRUE(EndJobWorker(&job));
    devsink::SinkJob sink = devsink::ParseJob(cap.bytes.data(), cap.bytes.size());
    ASSERT_TRUE(sink.ok) << sink.error;
    std::vector<int> want = firstOnly ? std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0} : std::vector<int>{1, 0, 0, 1, 1, 0, 0, 1};
    EXPECT_EQ(want, Coverage(sink));
  }
}

// Ink of a text watermark lies inside the text box turned about its centre.
TEST(Watermark, TextInkLiesInTheTurnedBox) {
  wintest::TestRoot root;
  static const struct {
    SHORT angle;
    BOOL placed;
    LONG x, y;
    WORD style;
  } cases[] = {{0, FALSE, 0, 0, 0}, {45, FALSE, 0, 0, 1}, {-45, TRUE, 30, 70, 2}, {90, TRUE, 50, 20, 0}};
  HDC reference = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(reference);
  const LONG W = 1536, H = 3264;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.angle);
    PageJob job;
    job.s.scale = 100.0;
    job.s.watermarkType = 1;
    std::u16string text = u"DRAFT COPY", face = u"Arial";
    text.copy(reinterpret_cast<char16_t *>(job.s.watermarkText), 63);
    face.copy(reinterpret_cast<char16_t *>(job.s.watermarkTypeface), 31);
    job.s.watermarkSize = 72;
    job.s.watermarkStyle = c.style;
    job.s.watermarkAngle = c.angle;
    job.s.watermarkPlaced = c.placed;
    job.s.watermarkX = c.x;
    job.s.watermarkY = c.y;
    std::vector<BYTE> out(size_t(W) * H, 0);
    ASSERT_TRUE(RenderTextWatermark(job, reference, POINTL{0, 0}, out.data(), W, H));
    // The unturned extent of the same font.
    HFONT font = CreateWatermarkFont(reference, job.s.watermarkTypeface, LONG(72 * 9.6), 0, c.style, c.angle * 10, FALSE);
    HFONT flat = CreateWatermarkFont(reference, job.s.watermarkTypeface, LONG(72 * 9.6), 0, c.style, 0, FALSE);
    ASSERT_TRUE(font && flat);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, flat);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, job.s.watermarkText, 10, &extent));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    DeleteObject(flat);
    ASSERT_GT(extent.cx, 200);
    const POINT centre = TextWatermarkCentre(W, H, c.placed, c.x, c.y);
    const double t = c.angle * 3.14159 / 180.0;
    size_t ink = 0, outside = 0, left = 0, right = 0;
    for (LONG y = 0; y < H; ++y)
      for (LONG x = 0; x < W; ++x) {
        if (out[size_t(y) * W + x] == 255) continue;
        ++ink;
        const double dx = x - centre.x, dy = y - centre.y;
        const double u = dx * std::cos(t) - dy * std::sin(t), v = dx * std::sin(t) + dy * std::cos(t);
        // An italic's slant may reach a few pixels past its advance.
        const double slack = c.style & 2 ? 8 : 3;
        if (std::fabs(u) > extent.cx / 2.0 + slack || std::fabs(v) > extent.cy / 2.0 + 3) ++outside;
        (u < 0 ? left : right) += 1;
      }
    EXPECT_GT(ink, size_t(extent.cx) * 10);
    EXPECT_EQ(0u, outside);
    // Both halves of the text carry ink: the box is centred, not only inside.
    EXPECT_GT(left, ink / 4);
    EXPECT_GT(right, ink / 4);
  }
  DeleteDC(reference);
}

}  // namespace
