// DIBs: the parser for outside data (malformed headers fail cleanly), bitmaps made from DIBs,
// GetDIBits/SetDIBits round trips, DIB colour tables, device-bitmap bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "gdi_test_util.h"
#include "windows.h"
#include "winplat/gdi.h"
#include "wintest/test_root.h"

namespace {

using gditest::Canvas;
using gditest::Hex;
using winplat::gdi::DibError;
using winplat::gdi::DibInfo;

class DibTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

// A packed DIB: BITMAPINFOHEADER, |extra| bytes (masks or colours), then |pixels| bytes.
std::vector<uint8_t> PackedDib(LONG width, LONG height, WORD bpp, DWORD compression, const std::vector<uint8_t> &extra,
                               size_t pixels, DWORD clrUsed = 0) {
  std::vector<uint8_t> d(sizeof(BITMAPINFOHEADER) + extra.size() + pixels);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bpp;
  h.biCompression = compression;
  h.biClrUsed = clrUsed;
  std::memcpy(d.data(), &h, sizeof(h));
  if (!extra.empty()) std::memcpy(d.data() + sizeof(h), extra.data(), extra.size());
  return d;
}

std::vector<uint8_t> Masks(uint32_t r, uint32_t g, uint32_t b) {
  std::vector<uint8_t> m(12);
  std::memcpy(m.data(), &r, 4);
  std::memcpy(m.data() + 4, &g, 4);
  std::memcpy(m.data() + 8, &b, 4);
  return m;
}

void SetField(std::vector<uint8_t> &d, size_t offset, uint32_t value, size_t bytes = 4) {
  std::memcpy(d.data() + offset, &value, bytes);
}

TEST_F(DibTest, MalformedHeadersFailCleanly) {
  const std::vector<uint8_t> gray(256 * 4, 0);
  const std::vector<uint8_t> good = PackedDib(2, 2, 8, BI_RGB, gray, 8);
  DibInfo info;
  ASSERT_EQ(DibError::kOk, winplat::gdi::ParseDib(good.data(), good.size(), &info));
  EXPECT_EQ(4, info.stride);
  EXPECT_EQ(256u, info.colors.size());

  struct Case {
    const char *name;
    std::vector<uint8_t> data;
    DibError error;
  };
  auto with = [&](std::vector<uint8_t> d, size_t offset, uint32_t value, size_t bytes = 4) {
    SetField(d, offset, value, bytes);
    return d;
  };
  std::vector<uint8_t> truncatedPixels(good.begin(), good.end() - 1);
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
  std::vector<uint8_t> bitfieldsNoMasks = PackedDib(2, 2, 16, BI_BITFIELDS, {}, 0);
  const Case cases[] = {
      {"three bytes", std::vector<uint8_t>(3, 0), DibError::kTruncated},
      {"header cut short", headerOnly, DibError::kTruncated},
      {"pixels cut short", truncatedPixels, DibError::kTruncated},
      {"unknown header size", with(good, 0, 20), DibError::kBadHeader},
      {"OS/2 2.x header", with(good, 0, 64), DibError::kBadHeader},
      {"two planes", with(good, 12, 2, 2), DibError::kBadHeader},
      {"seven bits per pixel", with(good, 14, 7, 2), DibError::kBadHeader},
      {"zero width", with(good, 4, 0), DibError::kBadHeader},
      {"negative width", with(good, 4, static_cast<uint32_t>(-2)), DibError::kBadHeader},
      {"zero height", with(good, 8, 0), DibError::kBadHeader},
      {"INT_MIN height", with(good, 8, 0x80000000u), DibError::kBadHeader},
      {"RLE8", with(good, 16, BI_RLE8), DibError::kUnsupported},
      {"RLE4", PackedDib(2, 2, 4, BI_RLE4, std::vector<uint8_t>(64), 8), DibError::kUnsupported},
      {"JPEG", PackedDib(2, 2, 0, BI_JPEG, {}, 8), DibError::kUnsupported},
      {"PNG", PackedDib(2, 2, 0, BI_PNG, {}, 8), DibError::kUnsupported},
      {"unknown compression", with(good, 16, 9), DibError::kUnsupported},
      {"huge colour count", with(good, 32, 0xFFFFFFFFu), DibError::kTruncated},
      {"colours past the data", PackedDib(2, 2, 8, BI_RGB, std::vector<uint8_t>(16), 0, 200), DibError::kTruncated},
      {"pixels overflow 64 bits", PackedDib(0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, {}, 16), DibError::kTooLarge},
      {"four gigabytes of pixels", PackedDib(65536, -65536, 8, BI_RGB, gray, 16), DibError::kTooLarge},
      {"claims more than it holds", PackedDib(4000, 4000, 24, BI_RGB, {}, 100), DibError::kTruncated},
      {"bit fields at 24 bpp", PackedDib(2, 2, 24, BI_BITFIELDS, Masks(0xFF0000, 0xFF00, 0xFF), 16),
       DibError::kBadBitfields},
      {"bit fields missing", bitfieldsNoMasks, DibError::kTruncated},
      {"zero mask", PackedDib(2, 2, 16, BI_BITFIELDS, Masks(0xF800, 0, 0x1F), 8), DibError::kBadBitfields},
      {"overlapping masks", PackedDib(2, 2, 16, BI_BITFIELDS, Masks(0xF800, 0x0FE0, 0x1F), 8), DibError::kBadBitfields},
      {"mask with a gap", PackedDib(2, 2, 16, BI_BITFIELDS, Masks(0xF800, 0x05E0, 0x1F), 8), DibError::kBadBitfields},
      {"mask wider than the pixel", PackedDib(2, 2, 16, BI_BITFIELDS, Masks(0xF8000, 0x7E0, 0x1F), 8),
       DibError::kBadBitfields},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DibInfo out;
    EXPECT_EQ(c.error, winplat::gdi::ParseDib(c.data.data(), c.data.size(), &out));
  }
}

TEST_F(DibTest, BmpFilesAndOtherHeaders) {
  // A 2 x 2 bottom-up 24-bit file with a gap before the pixels.
  std::vector<uint8_t> dib = PackedDib(2, 2, 24, BI_RGB, {}, 0);
  std::vector<uint8_t> file(14 + dib.size() + 6 + 16);
  file[0] = 'B';
  file[1] = 'M';
  SetField(file, 10, static_cast<uint32_t>(14 + dib.size() + 6));
  std::memcpy(file.data() + 14, dib.data(), dib.size());
  uint8_t *pixels = file.data() + 14 + dib.size() + 6;
  pixels[0] = 0xFF;      // bottom-left blue
  pixels[8 + 2] = 0xFF;  // top-left red
  DibInfo info;
  ASSERT_EQ(DibError::kOk, winplat::gdi::ParseBmpFile(file.data(), file.size(), &info));
  EXPECT_EQ(pixels, info.bits);
  HBITMAP bitmap = winplat::gdi::CreateBitmapFromDib(info, false);
  ASSERT_NE(nullptr, bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  EXPECT_EQ(Hex(RGB(255, 0, 0)), Hex(GetPixel(dc, 0, 0)));
  EXPECT_EQ(Hex(RGB(0, 0, 255)), Hex(GetPixel(dc, 0, 1)));
  DeleteDC(dc);
  DeleteObject(bitmap);

  static const struct {
    const char *name;
    size_t offset;
    uint32_t value;
    size_t size;
    DibError error;
  } broken[] = {
      {"not BM", 0, 'X', 1, DibError::kBadHeader},
      {"pixels past the end", 10, 0x7FFFFFF0, 4, DibError::kTruncated},
      {"pixels inside the header", 10, 20, 4, DibError::kBadHeader},
  };
  for (const auto &b : broken) {
    SCOPED_TRACE(b.name);
    std::vector<uint8_t> copy = file;
    SetField(copy, b.offset, b.value, b.size);
    EXPECT_EQ(b.error, winplat::gdi::ParseBmpFile(copy.data(), copy.size(), &info));
  }
  EXPECT_EQ(DibError::kTruncated, winplat::gdi::ParseBmpFile(file.data(), 13, &info));

  // BITMAPCOREHEADER with RGB triples, 1 bpp: dark red and white.
  std::vector<uint8_t> core = {12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x40, 0, 0, 0};
  ASSERT_EQ(DibError::kOk, winplat::gdi::ParseDib(core.data(), core.size(), &info));
  ASSERT_EQ(2u, info.colors.size());
  EXPECT_EQ(0x80, info.colors[0].rgbRed);
  bitmap = winplat::gdi::CreateBitmapFromDib(info, true);
  dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  EXPECT_EQ(Hex(RGB(0x80, 0, 0)), Hex(GetPixel(dc, 0, 0)));
  EXPECT_EQ(Hex(RGB(255, 255, 255)), Hex(GetPixel(dc, 1, 0)));
  DeleteDC(dc);
  DeleteObject(bitmap);

  // 16 bpp 5-6-5 bit fields after a 40-byte header; a V5 header with its masks inside.
  std::vector<uint8_t> rgb565 = PackedDib(1, 1, 16, BI_BITFIELDS, Masks(0xF800, 0x07E0, 0x001F), 4);
  SetField(rgb565, rgb565.size() - 4, 0x07E0, 2);
  ASSERT_EQ(DibError::kOk, winplat::gdi::ParseDib(rgb565.data(), rgb565.size(), &info));
  bitmap = winplat::gdi::CreateBitmapFromDib(info, false);
  dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  EXPECT_EQ(Hex(RGB(0, 255, 0)), Hex(GetPixel(dc, 0, 0)));
  DeleteDC(dc);
  DeleteObject(bitmap);
  std::vector<uint8_t> v5(124 + 4);
  SetField(v5, 0, 124);
  SetField(v5, 4, 1);
  SetField(v5, 8, 1);
  SetField(v5, 12, 1, 2);
  SetField(v5, 14, 32, 2);
  SetField(v5, 16, BI_BITFIELDS);
  SetField(v5, 40, 0x0000FF00);
  SetField(v5, 44, 0x00FF0000);
  SetField(v5, 48, 0xFF000000);
  SetField(v5, 124, 0x12345678);
  ASSERT_EQ(DibError::kOk, winplat::gdi::ParseDib(v5.data(), v5.size(), &info));
  EXPECT_EQ(0x0000FF00u, info.masks[0]);
  bitmap = winplat::gdi::CreateBitmapFromDib(info, true);
  dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  EXPECT_EQ(Hex(RGB(0x56, 0x34, 0x12)), Hex(GetPixel(dc, 0, 0)));
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST_F(DibTest, GetDibitsAsBottomUp24Bit) {
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) SetPixel(dc, x, y, RGB(x * 50, y * 100, 7));
  SelectObject(dc, old);

  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  ASSERT_NE(0, GetDIBits(dc, bitmap, 0, 3, nullptr, &bmi, DIB_RGB_COLORS));  // describe it
  EXPECT_EQ(5, bmi.bmiHeader.biWidth);
  EXPECT_EQ(3, bmi.bmiHeader.biHeight);
  EXPECT_EQ(32, bmi.bmiHeader.biBitCount);
  EXPECT_EQ(60u, bmi.bmiHeader.biSizeImage);

  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  bmi.bmiHeader.biXPelsPerMeter = bmi.bmiHeader.biYPelsPerMeter = 75;
  std::vector<uint8_t> bits(16 * 3 + 2048, 0xEE);
  ASSERT_EQ(3, GetDIBits(dc, bitmap, 0, 3, bits.data(), &bmi, DIB_RGB_COLORS));
  EXPECT_EQ(48u, bmi.bmiHeader.biSizeImage);
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 5; ++x) {
      int y = 2 - r;  // the first row is the bottom one
      const uint8_t *p = bits.data() + r * 16 + x * 3;
      EXPECT_EQ(7, p[0]);
      EXPECT_EQ(y * 100, p[1]);
      EXPECT_EQ(x * 50, p[2]);
    }
  // Part of the scan lines, top-down.
  bmi.bmiHeader.biHeight = -3;
  std::fill(bits.begin(), bits.end(), 0);
  ASSERT_EQ(2, GetDIBits(dc, bitmap, 1, 5, bits.data(), &bmi, DIB_RGB_COLORS));
  EXPECT_EQ(100, bits[1]);  // row 1 from the top
  EXPECT_EQ(200, bits[16 + 1]);
  EXPECT_EQ(0, GetDIBits(dc, bitmap, 3, 1, bits.data(), &bmi, DIB_RGB_COLORS));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(0, GetDIBits(dc, reinterpret_cast<HBITMAP>(dc), 0, 1, bits.data(), &bmi, DIB_RGB_COLORS));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  DeleteDC(dc);
  DeleteDC(screen);
  DeleteObject(bitmap);
}

TEST_F(DibTest, SetAndGetDibitsRoundTrip) {
  static const struct {
    WORD bpp;
    bool dibSection;  // 8 bpp keeps its own table in a DIB section
  } cases[] = {{1, false}, {4, false}, {8, true}, {16, false}, {24, false}, {32, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bpp);
    const int w = 7, h = 3, stride = ((w * c.bpp + 31) / 32) * 4;
    std::vector<uint8_t> storage(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto *bmi = reinterpret_cast<BITMAPINFO *>(storage.data());
    bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi->bmiHeader.biWidth = w;
    bmi->bmiHeader.biHeight = h;
    bmi->bmiHeader.biPlanes = 1;
    bmi->bmiHeader.biBitCount = c.bpp;
    std::vector<uint8_t> in(static_cast<size_t>(stride) * h), out(in.size(), 0);
    int rowBytes = (w * c.bpp + 7) / 8;
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < rowBytes; ++i) in[y * stride + i] = static_cast<uint8_t>(37 * i + 91 * y + 5);
    if (c.bpp == 16)
      for (size_t i = 1; i < in.size(); i += 2) in[i] &= 0x7F;  // 5-5-5 uses 15 bits
    if (c.bpp <= 8) {
      // The colour table a request gets back: the default one, or the DIB section's own.
      std::vector<uint8_t> query(storage);
      HDC probe = CreateCompatibleDC(nullptr);
      HBITMAP tmp = CreateBitmap(1, 1, 1, c.bpp, nullptr);
      GetDIBits(probe, tmp, 0, 0, nullptr, reinterpret_cast<BITMAPINFO *>(query.data()), DIB_RGB_COLORS);
      std::memcpy(bmi->bmiColors, query.data() + sizeof(BITMAPINFOHEADER), 256 * 4);
      DeleteObject(tmp);
      DeleteDC(probe);
      if (c.bpp == 8)
        for (int i = 0; i < 256; ++i) bmi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), 0, 0};
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = c.dibSection ? CreateDIBSection(dc, bmi, DIB_RGB_COLORS, nullptr, nullptr, 0)
                                  : CreateBitmap(w, h, 1, c.bpp, nullptr);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_EQ(h, SetDIBits(dc, bitmap, 0, h, in.data(), bmi, DIB_RGB_COLORS));
    ASSERT_EQ(h, GetDIBits(dc, bitmap, 0, h, out.data(), bmi, DIB_RGB_COLORS));
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < rowBytes; ++i) {
        uint8_t mask = (c.bpp < 8 && i == rowBytes - 1) ? static_cast<uint8_t>(0xFF << (8 - (w * c.bpp) % 8)) : 0xFF;
        EXPECT_EQ(in[y * stride + i] & mask, out[y * stride + i] & mask) << "row " << y << " byte " << i;
      }
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

TEST_F(DibTest, ColourTablesAndDeviceBits) {
  Canvas c(2, 1, 8);
  c.bits()[0] = 10;
  c.bits()[1] = 20;
  RGBQUAD entry{};
  EXPECT_EQ(1u, GetDIBColorTable(c.dc(), 10, 1, &entry));
  EXPECT_EQ(10, entry.rgbRed);
  RGBQUAD orange{0, 128, 255, 0};
  EXPECT_EQ(1u, SetDIBColorTable(c.dc(), 10, 1, &orange));
  EXPECT_EQ(Hex(RGB(255, 128, 0)), Hex(c.At(0, 0)));
  EXPECT_EQ(0u, SetDIBColorTable(c.dc(), 256, 1, &orange));
  Canvas rgb(2, 1, 24);
  EXPECT_EQ(0u, GetDIBColorTable(rgb.dc(), 0, 1, &entry));

  // Device bitmaps hand out word-aligned rows.
  const BYTE pattern[4] = {0xF0, 0xAA, 0x0F, 0x55};
  HBITMAP mono = CreateBitmap(3, 2, 1, 1, nullptr);
  EXPECT_EQ(4, SetBitmapBits(mono, sizeof(pattern), pattern));
  BYTE back[4] = {};
  EXPECT_EQ(4, GetBitmapBits(mono, sizeof(back), back));
  EXPECT_EQ(0xE0, back[0] & 0xE0);
  EXPECT_EQ(0x00, back[2] & 0xE0);
  EXPECT_EQ(4, GetBitmapBits(mono, 0, nullptr));
  DeleteObject(mono);

  // CreateDIBitmap with CBM_INIT copies the pixels into a device bitmap.
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const uint32_t pixel = 0x00336699;
  HBITMAP ddb = CreateDIBitmap(c.dc(), &bmi.bmiHeader, CBM_INIT, &pixel, &bmi, DIB_RGB_COLORS);
  ASSERT_NE(nullptr, ddb);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, ddb);
  EXPECT_EQ(Hex(RGB(0x33, 0x66, 0x99)), Hex(GetPixel(dc, 0, 0)));
  DeleteDC(dc);
  DeleteObject(ddb);
}

}  // namespace
