// Screening and the in-place raster operations.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster.h"

namespace {

TEST(Screening, ExactBitsOfSmallGrayInputs) {
  static const struct {
    const char *name;
    BYTE gray;
    SHORT quality;
    int row;
    BYTE firstByte;
  } cases[] = {
      {"128 at 1 bit", 128, 600, 0, 0x3C},       {"128 at 2 bits", 128, 1200, 0, 0xE0},
      {"255 at 1 bit", 255, 600, 0, 0x00},       {"255 at 2 bits", 255, 1200, 0, 0x00},
      {"0 at 1 bit", 0, 600, 0, 0xFF},           {"0 at 2 bits", 0, 1200, 0, 0xFF},
      {"row 16 is row 0", 100, 600, 16, 0x3C},   {"row 17 is row 1", 100, 600, 17, 0x7E},
      {"1 at 2 bits, row 0", 1, 1200, 0, 0xF4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const LONG w = 32, rows = 18;
    std::vector<BYTE> sheet(w * rows, c.gray), out(w * rows / (c.quality == 1200 ? 4 : 8));
    ScreenPage(sheet.data(), w, rows, out.data(), c.quality);
    EXPECT_EQ(c.firstByte, out[c.row * out.size() / rows]);
  }
  // Row 2, column 2 holds threshold 105: gray 128 there is level 1 at 2 bits.
  EXPECT_EQ(105, ScreenThreshold(2, 2));
  std::vector<BYTE> sheet(32 * 3, 128), out(32 * 3 / 4);
  ScreenPage(sheet.data(), 32, 3, out.data(), 1200);
  EXPECT_EQ(1, (out[16] >> 2) & 3);
}

TEST(Screening, TonerNeverFallsAsGrayDarkens) {
  int previous1 = 1 << 30, previous2 = 1 << 30;
  for (int g = 0; g < 256; ++g) {
    std::vector<BYTE> tile(16 * 16, BYTE(g)), one(32), two(64);
    ScreenPage(tile.data(), 16, 16, one.data(), 600);
    ScreenPage(tile.data(), 16, 16, two.data(), 1200);
    int dots = 0, levels = 0;
    for (BYTE b : one) dots += __builtin_popcount(b);
    for (BYTE b : two)
      for (int i = 0; i < 4; ++i) levels += (b >> (2 * i)) & 3;
    EXPECT_LE(dots, previous1) << "gray " << g;
    EXPECT_LE(levels, previous2) << "gray " << g;
    previous1 = dots;
    previous2 = levels;
  }
  EXPECT_EQ(0, previous1);
}

std::vector<BYTE> Bytes(const char *s) { return std::vector<BYTE>(s, s + strlen(s)); }

TEST(RasterOps, SmallCases) {
  auto b = Bytes("abcdef");
  ASSERT_TRUE(RotatePage90(b.data(), 3, 2, TRUE));
  EXPECT_EQ(Bytes("daebfc"), b);
  b = Bytes("abcdef");
  ASSERT_TRUE(RotatePage90(b.data(), 3, 2, FALSE));
  EXPECT_EQ(Bytes("cfbead"), b);
  b = Bytes("abcdef");
  ASSERT_TRUE(RotatePage180(b.data(), 3, 2));
  EXPECT_EQ(Bytes("fedcba"), b);
  b = Bytes("abcdef");
  ASSERT_TRUE(MirrorPage(b.data(), 3, 2));
  EXPECT_EQ(Bytes("cbafed"), b);
  std::vector<BYTE> v = {0, 255, 100};
  ASSERT_TRUE(InvertPage(v.data(), 3));
  EXPECT_EQ((std::vector<BYTE>{255, 0, 155}), v);
  EXPECT_EQ(4, RowBytes(32, 1));
  EXPECT_EQ(96, RowBytes(32, 4));
  EXPECT_EQ(32, RowBytes(32, 3));
}

TEST(RasterOps, TurnsRoundTrip) {
  std::mt19937 rng(7);
  std::vector<BYTE> img(173 * 67);
  for (BYTE &p : img) p = BYTE(rng());
  auto b = img;
  ASSERT_TRUE(RotatePage90(b.data(), 173, 67, TRUE));
  ASSERT_TRUE(RotatePage90(b.data(), 67, 173, FALSE));
  EXPECT_EQ(img, b);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(RotatePage90(b.data(), i % 2 ? 67 : 173, i % 2 ? 173 : 67, TRUE));
  EXPECT_EQ(img, b);
}

TEST(RasterOps, Centring) {
  std::vector<BYTE> src(4 * 4, 0), dst(4 * 9, 7);
  ASSERT_TRUE(CenterVertically(src.data(), 4, 4, dst.data(), 9));
  for (int r = 0; r < 9; ++r) EXPECT_EQ(r >= 2 && r < 6 ? 0 : 255, dst[r * 4]) << r;
  EXPECT_FALSE(CenterVertically(src.data(), 4, 4, dst.data(), 3));
  std::vector<BYTE> wide(10 * 4, 7);
  ASSERT_TRUE(CenterHorizontally(src.data(), 4, 4, wide.data(), 10));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(x >= 3 && x < 7 ? 0 : 255, wide[x]) << x;
  EXPECT_FALSE(CenterHorizontally(wide.data(), 10, 4, src.data(), 4));
}

TEST(RasterOps, PageBorder) {
  std::vector<BYTE> b(100 * 100, 255);
  ASSERT_TRUE(DrawPageBorder(b.data(), 100, 100, 8, 5, 1, 0));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      bool inFrame = x >= 8 && x <= 91 && y >= 8 && y <= 91;
      bool inHole = x >= 13 && x <= 86 && y >= 13 && y <= 86;
      ASSERT_EQ(inFrame && !inHole ? 0 : 255, b[y * 100 + x]) << x << "," << y;
    }
}

TEST(RasterOps, Refusals) {
  std::vector<BYTE> b(30 * 30, 255), before = b;
  static const struct {
    const char *name;
    LONG w, h, inset, thickness, style;
  } cases[] = {
      {"inset 0", 30, 30, 0, 5, 1},      {"inset 101", 30, 30, 101, 5, 1}, {"thickness 51", 30, 30, 1, 51, 1},
      {"style 2", 30, 30, 1, 1, 2},      {"frame larger than the buffer", 30, 30, 8, 8, 1},
      {"no rows", 30, 0, 1, 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DrawPageBorder(b.data(), c.w, c.h, c.inset, c.thickness, c.style, 0));
    EXPECT_EQ(before, b);
  }
  EXPECT_FALSE(RotatePage90(nullptr, 3, 2, TRUE));
  EXPECT_FALSE(RotatePage90(b.data(), 0, 2, TRUE));
  EXPECT_FALSE(RotatePage180(b.data(), 3, -1));
  EXPECT_FALSE(MirrorPage(nullptr, 3, 2));
  EXPECT_FALSE(InvertPage(b.data(), 0));
}

}  // namespace
