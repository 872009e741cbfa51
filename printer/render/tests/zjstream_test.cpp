// Page stream bytes, data-chunk framing, write retries and JBIG round trips through the sink.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "capture_printer.h"
#include "raster.h"
#include "zj_sink.h"
#include "zjstream.h"

using rendertest::CapturedPrinter;
using rendertest::CapturePrinter;

namespace {

std::vector<BYTE> Hex(std::initializer_list<int> v) { return std::vector<BYTE>(v.begin(), v.end()); }

void Append(std::vector<BYTE> &to, const std::vector<BYTE> &more) { to.insert(to.end(), more.begin(), more.end()); }

std::vector<BYTE> Item(int id, DWORD v) {
  return Hex({0, 0, 0, 12, id >> 8, id & 0xFF, 1, 0, int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
}

TEST(ZjStream, JobAndPageHeadersOfAnA4Page) {
  CapturedPrinter cap;
  ZjWriter w;
  w.out = CapturePrinter(&cap);
  ASSERT_TRUE(WriteJobHeader(w));
  std::vector<BYTE> expected = Hex({0x1B, 0x25, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x58, 0x4A, 0x5A, 0x4A, 0x5A});
  Append(expected, Hex({0, 0, 0, 0x58, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0x5A, 0x5A}));
  Append(expected, Hex({0, 0, 0, 0x51, 0, 0x73, 0, 0x6E, 0, 0x96, 0, 0x7A, 0, 0x64, 0, 0x96, 0, 0xC8, 0, 0x64, 0, 0x51}));
  for (int i = 0; i < 13; ++i) Append(expected, Hex({0, 0x64}));
  Append(expected, Hex({0, 0x78, 0, 0x87, 0, 0x96, 0, 0xB4, 0, 0xC8, 0, 0x78, 0, 0x96, 0, 0xBE, 1, 0x5E, 1, 0x90, 0, 0x64, 0, 0x64}));
  Append(expected, Hex({0, 0, 0, 0x28, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0x18, 0x5A, 0x5A}));
  Append(expected, Hex({0, 0, 0, 0x0C, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0, 2, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(expected, cap.bytes);

  cap.bytes.clear();
  ZjPageRecord page;
  page.paperCode = 9;
  page.bitmapWidth = 4736;
  page.bitmapRows = 6784;
  page.paperWidth = 4960;
  page.paperHeight = 7015;
  ASSERT_TRUE(WritePageHeader(w, page));
  expected = Hex({0, 0, 0, 0xB8, 0, 0, 0, 2, 0, 0, 0, 0x0E, 0, 0xA8, 0x5A, 0x5A});
  const int ids[] = {4, 6, 3, 7, 12, 13, 8, 9, 22, 5, 17, 18, 16, 0xFF00};
  const DWORD values[] = {1, 1, 9, 1, 4736, 6784, 600, 600, 1, 0, 4736, 6784, 1, 2};
  for (int i = 0; i < 14; ++i) Append(expected, Item(ids[i], values[i]));
  EXPECT_EQ(expected, cap.bytes);
  EXPECT_EQ(Hex({0, 0, 0, 0x0C, 0, 0x04, 1, 0, 0, 0, 0, 1}), std::vector<BYTE>(cap.bytes.begin() + 16, cap.bytes.begin() + 28));

  BYTE bih[20];
  FillBih(bih, 4736, 6784);
  EXPECT_EQ(Hex({0, 0, 1, 0, 0, 0, 0x12, 0x80, 0, 0, 0x1A, 0x80, 0, 0, 0, 0x80, 0, 0, 3, 0x5C}),
            std::vector<BYTE>(bih, bih + 20));

  cap.bytes.clear();
  ASSERT_TRUE(WritePageEnd(w));
  ASSERT_TRUE(WriteJobEnd(w));
  expected = Hex({0, 0, 0, 0x10, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0x5A, 0x5A, 0, 0, 0, 0x10, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x5A, 0x5A,
                  0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x5A, 0x5A, 0x1B, 0x25, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x58});
  EXPECT_EQ(expected, cap.bytes);
}

TEST(ZjStream, CustomSizeAndQuality1200PageHeader) {
  static const struct {
    const char *name;
    BYTE quality;
    LONG paperWidth;
    DWORD item12, item16, item17, item24;
  } cases[] = {
      {"600", 60, 2362, 2144, 1, 2144, 2362},
      {"1200, paper narrower than the raster", 120, 2362, 4288, 2, 2144, 4288 + 118},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CapturedPrinter cap;
    ZjWriter w;
    w.out = CapturePrinter(&cap);
    ZjPageRecord page;
    page.quality = c.quality;
    page.paperCode = 0;
    page.bitmapWidth = 2144;
    page.bitmapRows = 3328;
    page.paperWidth = c.paperWidth;
    page.paperHeight = 3543;
    ASSERT_TRUE(WritePageHeader(w, page));
    ASSERT_EQ(220u, cap.bytes.size());
    EXPECT_EQ(Hex({0, 0, 0, 0xDC, 0, 0, 0, 2, 0, 0, 0, 17, 0, 204, 0x5A, 0x5A}), std::vector<BYTE>(cap.bytes.begin(), cap.bytes.begin() + 16));
    auto item = [&](int n) { return std::vector<BYTE>(cap.bytes.begin() + 16 + 12 * n, cap.bytes.begin() + 28 + 12 * n); };
    EXPECT_EQ(Item(12, c.item12), item(4));
    EXPECT_EQ(Item(17, c.item17), item(10));
    EXPECT_EQ(Item(16, c.item16), item(12));
    EXPECT_EQ(Item(24, c.item24), item(13));
    EXPECT_EQ(Item(25, 3543), item(14));
    EXPECT_EQ(Item(26, 0), item(15));
    EXPECT_EQ(Item(0xFF00, 2), item(16));
  }
}

TEST(ZjStream, DataChunkFraming) {
  static const struct {
    size_t length;
    std::vector<DWORD> chunkSizes;
  } cases[] = {
      {64, {112}}, {65536, {65552}}, {65537, {65552, 48}}, {70000, {65552, 4496}}, {31, {48}}, {32, {80}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    CapturedPrinter cap;
    ZjWriter w;
    w.out = CapturePrinter(&cap);
    std::vector<BYTE> data(c.length, 0xA5);
    ASSERT_TRUE(WriteJbigData(w, data.data(), data.size()));
    size_t at = 0, payload = 0;
    for (DWORD size : c.chunkSizes) {
      ASSERT_LE(at + 16, cap.bytes.size());
      DWORD got = DWORD(cap.bytes[at]) << 24 | cap.bytes[at + 1] << 16 | cap.bytes[at + 2] << 8 | cap.bytes[at + 3];
      EXPECT_EQ(size, got);
      EXPECT_EQ(5, cap.bytes[at + 7]);
      for (size_t i = at + 16; i < at + size; ++i, ++payload)
        ASSERT_EQ(payload < c.length ? 0xA5 : 0, cap.bytes[i]) << i;
      at += size;
    }
    EXPECT_EQ(at, cap.bytes.size());
  }
}

TEST(ZjStream, WritePrinterRetries) {
  CapturedPrinter cap;
  cap.failuresLeft = 2;
  ZjPrinter out = CapturePrinter(&cap);
  BYTE b[3] = {1, 2, 3};
  DWORD written = 0;
  EXPECT_TRUE(WriteSpool(out, b, 3, &written));
  EXPECT_EQ(3u, written);
  EXPECT_EQ((std::vector<DWORD>{150, 150}), cap.sleeps);
  cap.failuresLeft = 4;
  cap.sleeps.clear();
  EXPECT_FALSE(WriteSpool(out, b, 3, &written));
  EXPECT_EQ(3u, cap.sleeps.size());
}

TEST(ZjStream, SpoolingRefusesPage3000) {
  ZjWriter w;
  w.spooling = TRUE;
  w.pageData = TRUE;
  w.pageIndex = kMaxSpooledPages;
  BYTE b = 0;
  EXPECT_FALSE(StreamWrite(w, &b, 1));
  w.pageIndex = 0;
  EXPECT_FALSE(StreamWrite(w, &b, 1));  // no spool file
}

// A page through the whole writer, read back by the device sink.
std::vector<BYTE> OnePageJob(const std::vector<BYTE> &bits, LONG width, LONG rows, BYTE quality) {
  CapturedPrinter cap;
  ZjWriter w;
  w.out = CapturePrinter(&cap);
  ZjPageRecord page;
  page.quality = quality;
  page.paperCode = 9;
  page.bitmapWidth = width;
  page.bitmapRows = rows;
  page.copies = 2;
  page.mediaType = 3;
  page.densityCode = 4;
  EXPECT_TRUE(WriteJobHeader(w));
  EXPECT_TRUE(WritePageHeader(w, page));
  EXPECT_TRUE(WriteJbigImage(w, bits.data(), DWORD(width) * (quality == 120 ? 2 : 1), DWORD(rows)));
  EXPECT_TRUE(WritePageEnd(w));
  EXPECT_TRUE(WriteJobEnd(w));
  return cap.bytes;
}

TEST(ZjStream, JbigRoundTripThroughTheSink) {
  static const struct {
    const char *name;
    LONG width, rows;
    BYTE quality;
    int kind;  // 0 white, 1 noise (encodes larger than raw), 2 screened gradient
  } cases[] = {
      {"white", 64, 40, 60, 0},   {"noise", 256, 300, 60, 1},      {"gradient", 320, 200, 60, 2},
      {"gradient at 1200", 96, 50, 120, 2}, {"big noise", 1024, 700, 60, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t bpp = c.quality == 120 ? 2 : 1;
    std::vector<BYTE> bits(size_t(c.width) * bpp / 8 * c.rows);
    std::mt19937 rng(3);
    if (c.kind == 1)
      for (BYTE &b : bits) b = BYTE(rng());
    if (c.kind == 2) {
      std::vector<BYTE> gray(size_t(c.width) * c.rows);
      for (LONG y = 0; y < c.rows; ++y)
        for (LONG x = 0; x < c.width; ++x) gray[y * c.width + x] = BYTE(x * 255 / c.width);
      ScreenPage(gray.data(), c.width, c.rows, bits.data(), c.quality == 120 ? 1200 : 600);
    }
    std::vector<BYTE> stream = OnePageJob(bits, c.width, c.rows, c.quality);
    devsink::SinkJob job = devsink::ParseJob(stream.data(), stream.size());
    ASSERT_TRUE(job.ok) << job.error;
    ASSERT_EQ(1u, job.pages.size());
    const devsink::SinkPage &p = job.pages[0];
    EXPECT_EQ(DWORD(c.width), p.width);
    EXPECT_EQ(DWORD(c.rows), p.rows);
    EXPECT_EQ(bpp, p.bits);
    EXPECT_EQ(2u, p.copies);
    EXPECT_EQ(3u, p.mediaType);
    EXPECT_EQ(4u, p.density);
    EXPECT_EQ(9u, p.paperCode);
    EXPECT_TRUE(p.bitmap == bits);
  }
}

TEST(ZjStream, EncoderFailureFailsThePage) {
  CapturedPrinter cap;
  ZjWriter w;
  w.out = CapturePrinter(&cap);
  BYTE b[4] = {};
  EXPECT_FALSE(WriteJbigImage(w, nullptr, 32, 1));
  EXPECT_FALSE(WriteJbigImage(w, b, 65536, 1));
  std::vector<BYTE> out;
  EXPECT_FALSE(EncodeJbig(0, 1, b, &out));
}

}  // namespace
