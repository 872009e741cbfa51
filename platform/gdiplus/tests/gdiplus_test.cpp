// GDI+: BMP bitmaps from streams, format queries, the encoder list and the BMP, JPEG and PNG
// encoders, each output decoded again by its own library.
#include <gtest/gtest.h>

#include "windef.h"
#define XMD_H  // INT32 comes from windef.h
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdiplus.h"
#include "objbase.h"
#include "windows.h"
#include "wintest/test_root.h"

using namespace Gdiplus;

namespace {

void Put16(std::vector<BYTE> *v, uint32_t x) {
  v->push_back(static_cast<BYTE>(x));
  v->push_back(static_cast<BYTE>(x >> 8));
}
void Put32(std::vector<BYTE> *v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A BMP as the scanner's page streams are: gray palette for 1 and 8 bits, rows padded to 4 bytes;
// |pixel| gives the stored value of (x, y) (index, or 0xRRGGBB for 24 bits).
template <typename F>
std::vector<BYTE> MakeBmp(int w, int h, int bits, bool topDown, int ppm, F pixel) {
  int entries = bits < 24 ? 1 << bits : 0;
  int stride = ((bits * w + 31) / 32) * 4;
  std::vector<BYTE> v = {'B', 'M'};
  Put32(&v, 54 + entries * 4 + stride * h);
  Put32(&v, 0);
  Put32(&v, 54 + entries * 4);
  Put32(&v, 40);
  Put32(&v, w);
  Put32(&v, topDown ? -h : h);
  Put16(&v, 1);
  Put16(&v, bits);
  Put32(&v, 0);
  Put32(&v, stride * h);
  Put32(&v, ppm);
  Put32(&v, ppm);
  Put32(&v, entries);
  Put32(&v, 0);
  for (int i = 0; i < entries; ++i) {
    BYTE g = static_cast<BYTE>(i * 255 / (entries - 1));
    v.insert(v.end(), {g, g, g, 0});
  }
  for (int r = 0; r < h; ++r) {
    int y = topDown ? r : h - 1 - r;
    std::vector<BYTE> row(stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = pixel(x, y);
      if (bits == 1) row[x / 8] |= static_cast<BYTE>((p & 1) << (7 - x % 8));
      if (bits == 8) row[x] = static_cast<BYTE>(p);
      if (bits == 24) {
        row[3 * x] = static_cast<BYTE>(p);
        row[3 * x + 1] = static_cast<BYTE>(p >> 8);
        row[3 * x + 2] = static_cast<BYTE>(p >> 16);
      }
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

IStream *StreamOf(const std::vector<BYTE> &bytes) {
  IStream *s = nullptr;
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
  ULONG n = 0;
  s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  return s;
}

GpStatus Load(const std::vector<BYTE> &bytes, GpBitmap **bmp) {
  IStream *s = StreamOf(bytes);
  GpStatus st = GdipCreateBitmapFromStream(s, bmp);
  s->Release();
  return st;
}

CLSID EncoderFor(const WCHAR *mime) {
  UINT n = 0, size = 0;
  EXPECT_EQ(Ok, GdipGetImageEncodersSize(&n, &size));
  std::vector<BYTE> buf(size);
  auto *codecs = reinterpret_cast<ImageCodecInfo *>(buf.data());
  EXPECT_EQ(Ok, GdipGetImageEncoders(n, size, codecs));
  for (UINT i = 0; i < n; ++i)
    if (std::u16string_view(codecs[i].MimeType) == std::u16string_view(mime)) return codecs[i].Clsid;
  ADD_FAILURE() << "no encoder";
  return CLSID{};
}

std::vector<BYTE> SaveToMemory(GpBitmap *bmp, const WCHAR *mime, const EncoderParameters *params = nullptr) {
  IStream *s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  CLSID clsid = EncoderFor(mime);
  EXPECT_EQ(Ok, GdipSaveImageToStream(reinterpret_cast<GpImage *>(bmp), s, &clsid, params));
  STATSTG st;
  s->Stat(&st, STATFLAG_NONAME);
  std::vector<BYTE> out(st.cbSize.QuadPart);
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG n = 0;
  s->Read(out.data(), static_cast<ULONG>(out.size()), &n);
  s->Release();
  return out;
}

struct Decoded {
  int w = 0, h = 0, components = 0, density = 0;
  std::vector<BYTE> pixels;
};

Decoded DecodeJpeg(const std::vector<BYTE> &bytes) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  Decoded d;
  d.components = cinfo.num_components;
  d.density = cinfo.X_density;
  jpeg_start_decompress(&cinfo);
  d.w = cinfo.output_width;
  d.h = cinfo.output_height;
  d.pixels.resize(static_cast<size_t>(d.w) * d.h * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &d.pixels[cinfo.output_scanline * d.w * cinfo.output_components];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return d;
}

class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(Ok, GdiplusStartup(&token_, &input, nullptr));
  }
  void TearDown() override { GdiplusShutdown(token_); }
  wintest::TestRoot root_;
  ULONG_PTR token_ = 0;
};

TEST(GdiplusStartupTest, CallsNeedAStartUp) {
  wintest::TestRoot root;
  UINT n = 0, size = 0;
  EXPECT_EQ(GdiplusNotInitialized, GdipGetImageEncodersSize(&n, &size));
  GdiplusStartupInput input;
  input.GdiplusVersion = 9;
  ULONG_PTR token = 0;
  EXPECT_EQ(UnsupportedGdiplusVersion, GdiplusStartup(&token, &input, nullptr));
  input.GdiplusVersion = 1;
  ASSERT_EQ(Ok, GdiplusStartup(&token, &input, nullptr));
  EXPECT_EQ(Ok, GdipGetImageEncodersSize(&n, &size));
  GdiplusShutdown(token);
  EXPECT_EQ(GdiplusNotInitialized, GdipGetImageEncodersSize(&n, &size));
}

TEST_F(GdiplusTest, EncoderListHoldsMimeTypesAndClsids) {
  UINT n = 0, size = 0;
  ASSERT_EQ(Ok, GdipGetImageEncodersSize(&n, &size));
  std::vector<BYTE> buf(size);
  auto *codecs = reinterpret_cast<ImageCodecInfo *>(buf.data());
  EXPECT_NE(Ok, GdipGetImageEncoders(n, size - 1, codecs));  // too small a buffer
  ASSERT_EQ(Ok, GdipGetImageEncoders(n, size, codecs));
  std::vector<std::u16string> mimes;
  for (UINT i = 0; i < n; ++i) {
    mimes.emplace_back(codecs[i].MimeType);
    // The texts live inside the caller's buffer.
    EXPECT_GE(reinterpret_cast<const BYTE *>(codecs[i].MimeType), buf.data());
    EXPECT_LT(reinterpret_cast<const BYTE *>(codecs[i].MimeType), buf.data() + size);
  }
  EXPECT_EQ((std::vector<std::u16string>{u"image/bmp", u"image/jpeg", u"image/png"}), mimes);
  EXPECT_EQ(0x557CF401u, codecs[1].Clsid.Data1);
}

TEST_F(GdiplusTest, TopDownAndBottomUpBmpsDecodeAlike) {
  for (int bits : {1, 8, 24}) {
    auto pix = [bits](int x, int y) -> uint32_t {
      if (bits == 1) return (x + y) % 3 == 0;
      if (bits == 8) return (x * 16 + y) & 0xFF;
      return static_cast<uint32_t>(x * 0x10000 + y * 0x100 + 0x40);
    };
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
      GpBitmap *bmp = nullptr;
      ASSERT_EQ(Ok, Load(MakeBmp(13, 5, bits, topDown, 11811, pix), &bmp));
      auto *img = reinterpret_cast<GpImage *>(bmp);
      UINT w = 0, h = 0;
      PixelFormat fmt = 0;
      REAL dpi = 0;
      GdipGetImageWidth(img, &w);
      GdipGetImageHeight(img, &h);
      GdipGetImagePixelFormat(img, &fmt);
      GdipGetImageVerticalResolution(img, &dpi);
      EXPECT_EQ(13u, w);
      EXPECT_EQ(5u, h);
      EXPECT_EQ(bits == 1 ? PixelFormat1bppIndexed : bits == 8 ? PixelFormat8bppIndexed : PixelFormat24bppRGB, fmt);
      EXPECT_EQ(299, static_cast<int>(dpi));  // 11811 pixels per metre, truncated
      EXPECT_GT(dpi, 299.99f);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) {
          DWORD c = 0;
          ASSERT_EQ(Ok, GdipBitmapGetPixel(bmp, x, y, &c));
          uint32_t p = pix(x, y);
          uint32_t want = bits == 1 ? (p ? 0xFFFFFFFFu : 0xFF000000u)
                          : bits == 8 ? 0xFF000000u | p << 16 | p << 8 | p
                                      : 0xFF000000u | p;
          ASSERT_EQ(want, c) << x << "," << y;
        }
      GdipDisposeImage(img);
    }
  }
}

TEST_F(GdiplusTest, MalformedBmpsFailCleanly) {
  auto good = MakeBmp(8, 4, 8, true, 2835, [](int, int) { return 0u; });
  auto with = [&](size_t off, std::vector<BYTE> bytes) {
    auto v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + off);
    return v;
  };
  std::vector<std::pair<const char *, std::vector<BYTE>>> cases = {
      {"empty", {}},
      {"not a bitmap", with(0, {'P', 'K'})},
      {"truncated header", std::vector<BYTE>(good.begin(), good.begin() + 30)},
      {"truncated pixels", std::vector<BYTE>(good.begin(), good.end() - 1)},
      {"zero width", with(18, {0, 0, 0, 0})},
      {"huge", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"RLE", with(30, {1, 0, 0, 0})},
      {"12-bit", with(28, {12, 0})},
      {"too many colours", with(46, {0, 2, 0, 0})},
      {"pixels inside the header", with(10, {20, 0, 0, 0})},
  };
  for (auto &[name, bytes] : cases) {
    GpBitmap *bmp = reinterpret_cast<GpBitmap *>(1);
    EXPECT_NE(Ok, Load(bytes, &bmp)) << name;
    EXPECT_EQ(nullptr, bmp) << name;
  }
}

TEST_F(GdiplusTest, JpegIsAlwaysThreeComponentsAtTheBitmapsResolution) {
  struct Case {
    int bits;
    uint32_t (*pix)(int, int);
  } cases[] = {
      {1, [](int x, int y) -> uint32_t { return ((x / 16 + y / 16) % 2) ? 1u : 0u; }},
      {8, [](int x, int y) -> uint32_t { return ((x / 16 + y / 16) % 2) ? 200u : 30u; }},
      {24, [](int x, int y) -> uint32_t { return ((x / 16 + y / 16) % 2) ? 0xC81E1Eu : 0x1E1EC8u; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    GpBitmap *bmp = nullptr;
    ASSERT_EQ(Ok, Load(MakeBmp(64, 40, c.bits, true, 5905, c.pix), &bmp));
    Decoded d = DecodeJpeg(SaveToMemory(bmp, u"image/jpeg"));
    EXPECT_EQ(64, d.w);
    EXPECT_EQ(40, d.h);
    EXPECT_EQ(3, d.components);
    EXPECT_EQ(150, d.density);
    // 16-pixel squares (one chroma block each): the centre of each square close, the edges ringing a little.
    int worstInside = 0;
    long total = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        DWORD want = 0;
        GdipBitmapGetPixel(bmp, x, y, &want);
        const BYTE *got = &d.pixels[(y * 64 + x) * 3];
        for (int k = 0; k < 3; ++k) {
          int diff = std::abs(static_cast<int>(got[k]) - static_cast<int>((want >> (16 - 8 * k)) & 0xFF));
          total += diff;
          if (x % 16 >= 3 && x % 16 < 13 && y % 16 >= 3 && y % 16 < 13 && diff > worstInside) worstInside = diff;
        }
      }
    EXPECT_LT(worstInside, 24);
    EXPECT_LT(total / (64 * 40 * 3), 8);
    GdipDisposeImage(reinterpret_cast<GpImage *>(bmp));
  }
}

TEST_F(GdiplusTest, JpegQualityParameter) {
  GpBitmap *bmp = nullptr;
  ASSERT_EQ(Ok, Load(MakeBmp(200, 100, 24, true, 2835, [](int x, int y) { return uint32_t(x * 977 ^ y * 131); }),
                     &bmp));
  auto sized = [&](ULONG q) {
    EncoderParameters params;
    params.Count = 1;
    params.Parameter[0] = {EncoderQuality, 1, EncoderParameterValueTypeLong, &q};
    return SaveToMemory(bmp, u"image/jpeg", &params).size();
  };
  size_t low = sized(30), high = sized(91);
  EXPECT_LT(low, high);
  EXPECT_EQ(SaveToMemory(bmp, u"image/jpeg").size(), sized(75));  // the default
  ULONG bad = 101;
  EncoderParameters params;
  params.Count = 1;
  params.Parameter[0] = {EncoderQuality, 1, EncoderParameterValueTypeLong, &bad};
  CLSID jpeg = EncoderFor(u"image/jpeg");
  IStream *s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  EXPECT_EQ(InvalidParameter, GdipSaveImageToStream(reinterpret_cast<GpImage *>(bmp), s, &jpeg, &params));
  CLSID unknown{};
  EXPECT_NE(Ok, GdipSaveImageToStream(reinterpret_cast<GpImage *>(bmp), s, &unknown, nullptr));
  s->Release();
  GdipDisposeImage(reinterpret_cast<GpImage *>(bmp));
}

TEST_F(GdiplusTest, BmpKeepsOneBitBottomUpWithItsPalette) {
  auto pix = [](int x, int y) -> uint32_t { return (x == y) ? 1u : 0u; };
  auto src = MakeBmp(37, 9, 1, true, 11811, pix);
  GpBitmap *bmp = nullptr;
  ASSERT_EQ(Ok, Load(src, &bmp));
  // Saved to a file of the machine root, read back from the host.
  CLSID clsid = EncoderFor(u"image/bmp");
  ASSERT_EQ(Ok, GdipSaveImageToFile(reinterpret_cast<GpImage *>(bmp), u"C:\\Users\\page.bmp", &clsid, nullptr));
  std::ifstream in(root_.HostPath("Users/page.bmp"), std::ios::binary);
  std::vector<BYTE> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(src.size(), out.size());
  auto le32 = [&](size_t o) { return out[o] | out[o + 1] << 8 | out[o + 2] << 16 | out[o + 3] << 24; };
  EXPECT_EQ(37, le32(18));
  EXPECT_EQ(9, le32(22));  // positive: bottom row first
  EXPECT_EQ(1, out[28]);
  EXPECT_EQ(11811, le32(38));
  EXPECT_EQ(0, std::memcmp(&out[54], &src[54], 8));  // black, white
  const int stride = 8;
  for (int y = 0; y < 9; ++y)
    EXPECT_EQ(0, std::memcmp(&out[62 + (8 - y) * stride], &src[62 + y * stride], stride)) << y;
  // Saving into a folder that does not exist fails and leaves nothing.
  EXPECT_NE(Ok, GdipSaveImageToFile(reinterpret_cast<GpImage *>(bmp), u"C:\\NoSuch\\page.bmp", &clsid, nullptr));
  GdipDisposeImage(reinterpret_cast<GpImage *>(bmp));
}

TEST_F(GdiplusTest, PngRoundTripsIndexedAndColour) {
  for (int bits : {8, 24}) {
    auto pix = [bits](int x, int y) -> uint32_t {
      return bits == 8 ? uint32_t((x * 7 + y) & 0xFF) : uint32_t(x << 16 | y << 8 | (x ^ y));
    };
    GpBitmap *bmp = nullptr;
    ASSERT_EQ(Ok, Load(MakeBmp(21, 11, bits, false, 3937, pix), &bmp));
    auto bytes = SaveToMemory(bmp, u"image/png");
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()));
    img.format = PNG_FORMAT_RGB;
    std::vector<BYTE> rgb(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(21u, img.width);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 21; ++x) {
        DWORD c = 0;
        GdipBitmapGetPixel(bmp, x, y, &c);
        const BYTE *p = &rgb[(y * 21 + x) * 3];
        ASSERT_EQ(c & 0xFFFFFF, uint32_t(p[0] << 16 | p[1] << 8 | p[2])) << bits << ":" << x << "," << y;
      }
    GdipDisposeImage(reinterpret_cast<GpImage *>(bmp));
  }
}

}  // namespace
