// Every ternary raster operation against its truth table, on 1/4/8/16/24/32-bit surfaces,
// through BitBlt with a source DC and a DIB pattern brush; PatBlt's pattern-only operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_util.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

// The operation's result for bytes p, s, d, bit by bit from the truth table in the ROP index.
uint8_t Expected(uint8_t rop, uint8_t p, uint8_t s, uint8_t d) {
  uint8_t r = 0;
  for (int bit = 0; bit < 8; ++bit) {
    int pi = (p >> bit) & 1, si = (s >> bit) & 1, di = (d >> bit) & 1;
    r |= static_cast<uint8_t>(((rop >> (pi * 4 + si * 2 + di)) & 1) << bit);
  }
  return r;
}

uint8_t Noise(int x, int y, int seed) { return static_cast<uint8_t>((x * 73 + y * 151 + seed * 37) ^ (x * y * 11 + seed)); }

// A packed DIB (header, table, pixels) of 8 x 8 pixels for a pattern brush.
std::vector<uint8_t> PatternDib(int bpp) {
  int stride = ((8 * bpp + 31) / 32) * 4;
  int colors = bpp <= 8 ? 1 << bpp : 0;
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + colors * 4 + stride * 8);
  auto *h = reinterpret_cast<BITMAPINFOHEADER *>(dib.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = 8;
  h->biHeight = -8;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bpp);
  auto *table = reinterpret_cast<RGBQUAD *>(dib.data() + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < colors; ++i) {
    BYTE v = static_cast<BYTE>(i * 255 / (colors - 1));
    table[i] = RGBQUAD{v, v, v, 0};
  }
  uint8_t *bits = dib.data() + sizeof(BITMAPINFOHEADER) + colors * 4;
  for (int y = 0; y < 8; ++y)
    for (int i = 0; i < stride; ++i) bits[y * stride + i] = Noise(i, y, 3);
  return dib;
}

class Rop3Test : public ::testing::TestWithParam<int> {
 protected:
  wintest::TestRoot root_;
};

// Raw bytes of the canvases: with identical colour tables source and pattern bytes take part
// in the operation as they are, so each destination byte must equal the formula's result.
TEST_P(Rop3Test, AllOperationsFollowTheirTruthTable) {
  const int bpp = GetParam();
  const int w = 16, h = 8;
  gditest::Canvas dest(w, h, bpp), source(w, h, bpp);
  const int stride = ((w * bpp + 31) / 32) * 4;
  const int rowBytes = (w * bpp + 7) / 8;
  std::vector<uint8_t> pattern(static_cast<size_t>(stride) * h);
  std::vector<uint8_t> dib = PatternDib(bpp);
  const int patStride = ((8 * bpp + 31) / 32) * 4;
  const uint8_t *patBits = dib.data() + dib.size() - patStride * 8;
  // The pattern tiled over the destination, anchored at (0,0), in destination bytes.
  const int bytesPerTile = 8 * bpp / 8;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < rowBytes; ++i) pattern[y * stride + i] = patBits[y * patStride + (i % bytesPerTile)];
  HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  ASSERT_NE(nullptr, brush);
  SelectObject(dest.dc(), brush);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < stride; ++i) source.bits()[y * stride + i] = Noise(i, y, 2);

  for (int rop = 0; rop < 256; ++rop) {
    SCOPED_TRACE(testing::Message() << "ROP index 0x" << std::hex << rop);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < stride; ++i) dest.bits()[y * stride + i] = Noise(i, y, 1);
    GdiFlush();
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, w, h, source.dc(), 0, 0, static_cast<DWORD>(rop) << 16));
    GdiFlush();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < rowBytes; ++i) {
        uint8_t want = Expected(static_cast<uint8_t>(rop), pattern[y * stride + i], Noise(i, y, 2), Noise(i, y, 1));
        if (dest.bits()[y * stride + i] != want) ++wrong;
      }
    EXPECT_EQ(0, wrong);
  }
  SelectObject(dest.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(Formats, Rop3Test, ::testing::Values(1, 4, 8, 16, 24, 32),
                         [](const testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "bpp"; });

class PatBltTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(PatBltTest, PatternOperationsOnGraySurface) {
  gditest::Canvas canvas(4, 1, 8);
  HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0x0F, 0x0F));  // gray index 15 on the gray table
  SelectObject(canvas.dc(), brush);
  static const struct {
    DWORD rop;
    uint8_t before, after;
  } cases[] = {
      {PATCOPY, 0xA5, 0x0F},   {PATINVERT, 0xA5, 0xAA}, {DSTINVERT, 0xA5, 0x5A},
      {BLACKNESS, 0xA5, 0x00}, {WHITENESS, 0xA5, 0xFF}, {0x00A000C9 /* DPa */, 0xA5, 0x05},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "rop " << std::hex << c.rop);
    std::memset(canvas.bits(), c.before, 4);
    EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 4, 1, c.rop));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(c.after, canvas.bits()[x]);
  }
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  std::memset(canvas.bits(), 0x33, 4);
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 4, 1, PATCOPY));  // a NULL brush paints nothing
  EXPECT_EQ(0x33, canvas.bits()[0]);
  // Negative extents are normalised.
  SelectObject(canvas.dc(), brush);
  EXPECT_TRUE(PatBlt(canvas.dc(), 3, 1, -2, -1, BLACKNESS));
  EXPECT_EQ(0x33, canvas.bits()[0]);
  EXPECT_EQ(0x00, canvas.bits()[1]);
  EXPECT_EQ(0x00, canvas.bits()[2]);
  EXPECT_EQ(0x33, canvas.bits()[3]);
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST_F(PatBltTest, OverlappingCopiesWithinOneSurface) {
  gditest::Canvas canvas(8, 8, 8);
  for (int i = 0; i < 64; ++i) canvas.bits()[i] = static_cast<uint8_t>(i);
  // Scroll down-right by one pixel: the source is read before it is overwritten.
  EXPECT_TRUE(BitBlt(canvas.dc(), 1, 1, 7, 7, canvas.dc(), 0, 0, SRCCOPY));
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 8; ++x) EXPECT_EQ((y - 1) * 8 + (x - 1), canvas.bits()[y * 8 + x]) << x << "," << y;
  EXPECT_EQ(0, canvas.bits()[0]);
  EXPECT_EQ(8, canvas.bits()[8]);
}

}  // namespace
