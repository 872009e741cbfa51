// The image-effect library loaded by its path: each operation on small images with exact values.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "pixtune.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

class PixtuneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.HostPath("Windows/twain_32/TQ4K90"));
    std::filesystem::copy_file(wintest::BuildPath("stage/twain/TQ4K90Pixtune.dll"),
                               root_.HostPath("Windows/twain_32/TQ4K90/TQ4K90Pixtune.dll"));
    module_ = LoadLibraryW(u"C:\\Windows\\twain_32\\TQ4K90\\TQ4K90Pixtune.dll");
    ASSERT_NE(nullptr, module_);
#define BIND(name) name = reinterpret_cast<decltype(&::name)>(GetProcAddress(module_, #name)); \
    ASSERT_NE(nullptr, name) << #name;
    BIND(ChangeToGray_Preview) BIND(Theashold_Preview) BIND(ChangeGamma) BIND(Descreen) BIND(CorrectFading)
    BIND(ColorCurse_Ajust) BIND(Change_BrightAndConsent) BIND(Curve_BrightAndConsent) BIND(GetHistogramData)
    BIND(RotationImg) BIND(SetGrayPreviewFlag)
#undef BIND
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  decltype(&::ChangeToGray_Preview) ChangeToGray_Preview = nullptr;
  decltype(&::Theashold_Preview) Theashold_Preview = nullptr;
  decltype(&::ChangeGamma) ChangeGamma = nullptr;
  decltype(&::Descreen) Descreen = nullptr;
  decltype(&::CorrectFading) CorrectFading = nullptr;
  decltype(&::ColorCurse_Ajust) ColorCurse_Ajust = nullptr;
  decltype(&::Change_BrightAndConsent) Change_BrightAndConsent = nullptr;
  decltype(&::Curve_BrightAndConsent) Curve_BrightAndConsent = nullptr;
  decltype(&::GetHistogramData) GetHistogramData = nullptr;
  decltype(&::RotationImg) RotationImg = nullptr;
  decltype(&::SetGrayPreviewFlag) SetGrayPreviewFlag = nullptr;
};

PixtuneImage Desc(int width, int height, int bits, int stride = 0) {
  return {height, stride ? stride : (width * bits + 7) / 8, width, bits};
}

using Bytes = std::vector<uint8_t>;

TEST_F(PixtuneTest, GrayConversionAndThreshold) {
  Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128};
  PixtuneImage d = Desc(4, 1, 24);
  Bytes gray = rgb;
  ASSERT_EQ(0, ChangeToGray_Preview(&d, gray.data()));
  EXPECT_EQ((Bytes{77, 77, 77, 149, 149, 149, 29, 29, 29, 128, 128, 128}), gray);
  Bytes bw = rgb;
  ASSERT_EQ(0, Theashold_Preview(&d, bw.data(), 128));
  EXPECT_EQ((Bytes{0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}), bw);  // 128 itself is white
  Bytes g8 = {0, 127, 128, 255};
  PixtuneImage d8 = Desc(4, 1, 8);
  ASSERT_EQ(0, Theashold_Preview(&d8, g8.data(), 128));
  EXPECT_EQ((Bytes{0, 0, 255, 255}), g8);
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, Theashold_Preview(&d8, g8.data(), 256));
}

TEST_F(PixtuneTest, GammaAndTheGrayPreviewFlag) {
  PixtuneImage d = Desc(3, 1, 8);
  Bytes v = {64, 10, 200};
  ASSERT_EQ(0, ChangeGamma(&d, v.data(), 2.0f));
  EXPECT_EQ((Bytes{128, 50, 226}), v);
  Bytes same = {0, 100, 255};
  ASSERT_EQ(0, ChangeGamma(&d, same.data(), 1.0f));
  EXPECT_EQ((Bytes{0, 100, 255}), same);
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, ChangeGamma(&d, same.data(), 0.0f));
  // With the flag the first channel stands for the pixel; without it each channel is mapped.
  PixtuneImage c = Desc(1, 1, 24);
  Bytes px = {10, 64, 200};
  SetGrayPreviewFlag(1);
  ASSERT_EQ(0, ChangeGamma(&c, px.data(), 2.0f));
  EXPECT_EQ((Bytes{50, 50, 50}), px);
  // The flag belongs to the thread that set it.
  std::thread([&] {
    Bytes other = {10, 64, 200};
    EXPECT_EQ(0, ChangeGamma(&c, other.data(), 2.0f));
    EXPECT_EQ((Bytes{50, 128, 226}), other);
  }).join();
  SetGrayPreviewFlag(0);
  px = {10, 64, 200};
  ASSERT_EQ(0, ChangeGamma(&c, px.data(), 2.0f));
  EXPECT_EQ((Bytes{50, 128, 226}), px);
}

TEST_F(PixtuneTest, DescreenSmoothsWithRepeatedEdges) {
  PixtuneImage d = Desc(3, 3, 8, 4);  // rows padded to 4 bytes; the padding is left alone
  Bytes img = {0, 0, 0, 99, 0, 160, 0, 99, 0, 0, 0, 99};
  ASSERT_EQ(0, Descreen(&d, img.data()));
  EXPECT_EQ((Bytes{10, 20, 10, 99, 20, 40, 20, 99, 10, 20, 10, 99}), img);
  PixtuneImage c = Desc(2, 2, 24);
  Bytes flat(12, 77);
  ASSERT_EQ(0, Descreen(&c, flat.data()));
  EXPECT_EQ(Bytes(12, 77), flat);
}

TEST_F(PixtuneTest, FadingCorrectionStretchesEachChannel) {
  PixtuneImage d = Desc(3, 1, 24);
  Bytes img = {50, 0, 7, 100, 10, 7, 150, 20, 7};
  Bytes untouched = img;
  ASSERT_EQ(0, CorrectFading(&d, untouched.data(), 0));
  EXPECT_EQ(img, untouched);
  ASSERT_EQ(0, CorrectFading(&d, img.data(), 1));
  EXPECT_EQ((Bytes{0, 0, 7, 128, 128, 7, 255, 255, 7}), img);  // a flat channel stays
}

TEST_F(PixtuneTest, PresetCurvesPerChannel) {
  PixtuneImage d = Desc(4, 1, 8);
  static const struct {
    int preset;
    Bytes expected;  // at tones 0, 64, 128, 255
  } presets[] = {
      {0, {0, 64, 128, 255}}, {1, {1, 168, 213, 254}}, {2, {0, 32, 91, 255}},
      {3, {0, 33, 129, 255}}, {4, {255, 192, 128, 1}},
  };
  for (const auto &p : presets) {
    SCOPED_TRACE(p.preset);
    Bytes v = {0, 64, 128, 255};
    int curve[4] = {p.preset, 0, 0, 0};
    ASSERT_EQ(0, ColorCurse_Ajust(&d, v.data(), curve));
    EXPECT_EQ(p.expected, v);
  }
  // Colour: the channel's own curve, then the all-channel one.
  PixtuneImage c = Desc(1, 1, 24);
  Bytes px = {10, 20, 30};
  int curve[4] = {4, 4, 0, 0};
  ASSERT_EQ(0, ColorCurse_Ajust(&c, px.data(), curve));
  EXPECT_EQ((Bytes{10, 236, 226}), px);
  int bad[4] = {5, 0, 0, 0};
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, ColorCurse_Ajust(&c, px.data(), bad));
}

TEST_F(PixtuneTest, BrightnessContrastAndTheResponseCurve) {
  PixtuneImage d = Desc(3, 1, 8);
  static const struct {
    int brightness, contrast;
    Bytes in, out;
  } cases[] = {
      {0, 0, {0, 100, 255}, {0, 100, 255}},
      {20, 0, {0, 100, 250}, {26, 126, 255}},
      {0, 50, {0, 200, 128}, {0, 236, 128}},
      {0, -100, {0, 200, 255}, {128, 128, 128}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.brightness << "/" << c.contrast);
    Bytes v = c.in;
    int b[4] = {c.brightness, 0, 0, 0}, k[4] = {c.contrast, 0, 0, 0};
    ASSERT_EQ(0, Change_BrightAndConsent(&d, v.data(), b, k));
    EXPECT_EQ(c.out, v);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(0, Curve_BrightAndConsent(c.brightness, c.contrast, table));
    for (size_t i = 0; i < c.in.size(); ++i) EXPECT_EQ(c.out[i], table[c.in[i]]);
  }
  PixtuneImage px = Desc(1, 1, 24);
  Bytes rgb = {100, 100, 100};
  int b[4] = {0, 20, 0, -20}, k[4] = {0, 0, 0, 0};
  ASSERT_EQ(0, Change_BrightAndConsent(&px, rgb.data(), b, k));
  EXPECT_EQ((Bytes{126, 100, 75}), rgb);
  int tooBright[4] = {101, 0, 0, 0};
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, Change_BrightAndConsent(&px, rgb.data(), tooBright, k));
}

TEST_F(PixtuneTest, HistogramLayout) {
  PixtuneImage d = Desc(2, 2, 24);
  Bytes img = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  std::vector<uint8_t> out(4200, 0xEE);
  ASSERT_EQ(0, GetHistogramData(out.data(), &d, img.data()));
  PixtuneHistogram h;
  std::memcpy(&h, out.data(), sizeof h);
  EXPECT_EQ(2u, h.red[255]);
  EXPECT_EQ(2u, h.red[0]);
  EXPECT_EQ(2u, h.blue[255]);
  EXPECT_EQ(1u, h.master[77]);
  EXPECT_EQ(1u, h.master[149]);
  EXPECT_EQ(1u, h.master[29]);
  EXPECT_EQ(1u, h.master[255]);
  EXPECT_DOUBLE_EQ(127.5, h.mean[0]);
  EXPECT_DOUBLE_EQ(127.5, h.mean[1]);
  EXPECT_DOUBLE_EQ(77, h.median[0]);
  EXPECT_NEAR(85.1043, h.deviation[0], 1e-4);
  EXPECT_EQ(4, h.pixels);
  EXPECT_EQ(0, h.reserved);
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, GetHistogramData(nullptr, &d, img.data()));
}

TEST_F(PixtuneTest, RotationTurns90CounterClockwise) {
  // 3 x 2: the right edge (3, 6) becomes the top row at 90, the left edge (4, 1) at 270.
  Bytes src = {1, 2, 3, 0, 4, 5, 6, 0};
  PixtuneImage s = Desc(3, 2, 8, 4), q = Desc(2, 3, 8), h = Desc(3, 2, 8);
  static const struct {
    int angle;
    bool quarter;
    Bytes expected;
  } cases[] = {
      {90, true, {3, 6, 2, 5, 1, 4}},
      {270, true, {4, 1, 5, 2, 6, 3}},
      {180, false, {6, 5, 4, 3, 2, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.angle);
    Bytes dst(6, 0xAA);
    ASSERT_EQ(0, RotationImg(c.angle, &s, src.data(), c.quarter ? &q : &h, dst.data()));
    EXPECT_EQ(c.expected, dst);
  }
  // 24 bits move whole pixels.
  Bytes rgb = {1, 2, 3, 4, 5, 6};
  PixtuneImage s24 = Desc(2, 1, 24), d24 = Desc(1, 2, 24);
  Bytes out(6);
  ASSERT_EQ(0, RotationImg(90, &s24, rgb.data(), &d24, out.data()));
  EXPECT_EQ((Bytes{4, 5, 6, 1, 2, 3}), out);
  // 1 bit: a 10 x 2 row pattern, turned 90: the last column (bits 9) becomes the top row.
  Bytes bits = {0b10000000, 0b01000000, 0b00000000, 0b11000000};
  PixtuneImage s1 = Desc(10, 2, 1), d1 = Desc(2, 10, 1);
  Bytes turned(10, 0xFF);
  ASSERT_EQ(0, RotationImg(90, &s1, bits.data(), &d1, turned.data()));
  Bytes expected1 = {0b11000000, 0b01000000, 0, 0, 0, 0, 0, 0, 0, 0b10000000};
  EXPECT_EQ(expected1, turned);
  Bytes back(4, 0xFF);
  ASSERT_EQ(0, RotationImg(270, &d1, turned.data(), &s1, back.data()));
  EXPECT_EQ(bits, back);
  // A destination of the wrong size, or an angle outside the three, changes nothing.
  Bytes dst(6, 0xAA);
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, RotationImg(90, &s, src.data(), &h, dst.data()));
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, RotationImg(45, &s, src.data(), &q, dst.data()));
  EXPECT_EQ(Bytes(6, 0xAA), dst);
}

TEST_F(PixtuneTest, MalformedDescriptorsAreRefused) {
  Bytes img(64, 0);
  static const struct {
    const char *what;
    PixtuneImage d;
    int expected;
  } cases[] = {
      {"negative height", {-1, 3, 1, 24}, PIXTUNE_BAD_ARGUMENT},
      {"row shorter than the width", {2, 5, 2, 24}, PIXTUNE_BAD_ARGUMENT},
      {"16 bits", {1, 2, 1, 16}, PIXTUNE_BAD_ARGUMENT},
      {"1 bit for a tone operation", {1, 1, 8, 1}, PIXTUNE_UNSUPPORTED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, ChangeGamma(&c.d, img.data(), 1.8f));
    EXPECT_EQ(c.expected, Descreen(&c.d, img.data()));
  }
  PixtuneImage ok = Desc(2, 2, 24);
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, ChangeToGray_Preview(nullptr, img.data()));
  EXPECT_EQ(PIXTUNE_BAD_ARGUMENT, ChangeToGray_Preview(&ok, nullptr));
  PixtuneImage empty = Desc(0, 0, 24);
  EXPECT_EQ(PIXTUNE_OK, Descreen(&empty, nullptr));
}

}  // namespace

namespace {

// Images larger than the tiles the rotation works in, with padded rows: every pixel lands where
// the turn puts it.
TEST_F(PixtuneTest, RotationOfImagesLargerThanATile) {
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const int w = 37, h = 53, b = bits / 8, stride = w * b + 3;
    Bytes src(static_cast<size_t>(stride) * h);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 31 + 7);
    PixtuneImage s = Desc(w, h, bits, stride), q = Desc(h, w, bits);
    auto at = [&](const Bytes &img, int rowBytes, int x, int y) { return Bytes(img.begin() + y * rowBytes + x * b, img.begin() + y * rowBytes + (x + 1) * b); };
    for (int angle : {90, 270}) {
      SCOPED_TRACE(angle);
      Bytes dst(static_cast<size_t>(h) * b * w);
      ASSERT_EQ(0, RotationImg(angle, &s, src.data(), &q, dst.data()));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int dx = angle == 90 ? y : h - 1 - y, dy = angle == 90 ? w - 1 - x : x;
          ASSERT_EQ(at(src, stride, x, y), at(dst, h * b, dx, dy)) << x << "," << y;
        }
    }
    Bytes half(static_cast<size_t>(w) * b * h);
    PixtuneImage packed = Desc(w, h, bits);
    ASSERT_EQ(0, RotationImg(180, &s, src.data(), &packed, half.data()));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(at(src, stride, x, y), at(half, w * b, w - 1 - x, h - 1 - y));
  }
}

}  // namespace
