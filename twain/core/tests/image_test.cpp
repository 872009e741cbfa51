// CImage: sizes by depth, the preview's white start, transfers, mapped stores, drawing and cloning.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dsglobals.h"
#include "dsimage.h"
#include "scanfields.h"
#include "winplat/testhooks.h"
#include "wintest/test_root.h"

namespace {

// A scan dialog with a fixed image size and nothing else.
class SizeOnly : public CScanDialogFields {
 public:
  SizeOnly(int w, int h) : w_(w), h_(h) {}
  int GetImageWidth() override { return w_; }
  int GetImageHeight() override { return h_; }
  int GetColourMode() override { return 0; }
  int GetRotation() override { return 0; }
  int GetResolutionIndex() override { return 2; }
  HWND GetProgressWindow() override { return nullptr; }
  void ShowErrorString(UINT) override {}
  void ShowErrorText(LPCWSTR) override {}

 private:
  int w_, h_;
};

class ImageTest : public ::testing::Test {
 protected:
  wintest::TestRoot root_;
};

TEST_F(ImageTest, InMemoryBitsBySizeRuleAndDepth) {
  static const struct {
    int spp, bps, w, h;
    uint64_t size;
  } cases[] = {
      {1, 1, 10, 10, 26},  {1, 1, 8, 1, 8},     {1, 4, 3, 3, 6},     {1, 8, 7, 5, 35},
      {1, 16, 4, 2, 16},   {3, 8, 5, 4, 60},    {3, 16, 2, 2, 24},   {1, 2, 4, 4, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.spp << "x" << c.bps << " " << c.w << "x" << c.h);
    CImage image;
    EXPECT_EQ(c.size ? 1 : 0, image.Create(c.spp, c.bps, c.w, c.h, 300, 300));
    EXPECT_EQ(c.size, image.GetBitsSize());
    if (c.size) {
      EXPECT_NE(nullptr, image.GetBits());
      EXPECT_EQ(0, image.GetBits()[c.size - 1]);
    }
  }
  EXPECT_TRUE(CImage().IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_STREQ("CImage", CImage().GetRuntimeClass()->m_lpszClassName);
}

TEST_F(ImageTest, PreviewStartsWhiteAndPaletteIsAGrayRamp) {
  CImage preview, page;
  ASSERT_EQ(1, preview.Create(3, 8, 20, 10, 75, 75));
  ASSERT_EQ(1, page.Create(1, 8, 20, 10, 300, 300));
  std::vector<BYTE> white(600, 255), zero(200, 0);
  EXPECT_EQ(0, memcmp(preview.GetBits(), white.data(), 600));
  EXPECT_EQ(0, memcmp(page.GetBits(), zero.data(), 200));
  EXPECT_EQ(nullptr, preview.GetPalette());
  ASSERT_NE(nullptr, page.GetPalette());
  EXPECT_EQ(0, page.GetPalette()[0]);
  EXPECT_EQ(128, page.GetPalette()[3 * 128 + 1]);
  EXPECT_EQ(255, page.GetPalette()[3 * 255 + 2]);
}

TEST_F(ImageTest, OutOfMemoryBacksOffAndFails) {
  g_bHostPhotoshop = 1;
  {
    // 120 MiB asked as 370 MiB under Photoshop; the back-off lands on the size itself.
    CImage image;
    winplat::FailAllocationsAbove(120u << 20);
    EXPECT_EQ(1, image.Create(1, 8, 1024, 120 * 1024, 300, 300));
    winplat::FailAllocationsAbove((120u << 20) - 1);
    EXPECT_EQ(0, image.Create(1, 8, 1024, 120 * 1024, 300, 300));
    EXPECT_EQ(nullptr, image.GetBits());
  }
  winplat::FailAllocationsAbove(0);
  g_bHostPhotoshop = 0;
}

TEST_F(ImageTest, TransfersStopAtWhatTheImageHolds) {
  CImage image;
  ASSERT_EQ(1, image.Create(1, 1, 10, 4, 300, 300));
  EXPECT_EQ(8u, image.BeginRead(nullptr));

  ASSERT_EQ(1, image.Create(1, 8, 10, 4, 300, 300));
  for (int i = 0; i < 40; ++i) image.GetBits()[i] = static_cast<BYTE>(i);
  // A dialog that asks for more than the image has gets only the image.
  SizeOnly big(100, 100), small(10, 2);
  EXPECT_EQ(40u, image.BeginRead(&big));
  EXPECT_EQ(20u, image.BeginRead(&small));
  BYTE out[64] = {};
  DWORD count = 0;
  EXPECT_EQ(0, image.Read(out, 15, &count));
  EXPECT_EQ(15u, count);
  EXPECT_EQ(0, image.Read(out + 15, 15, &count));
  EXPECT_EQ(5u, count);
  EXPECT_EQ(19, out[19]);
  EXPECT_EQ(0, image.Read(out, 15, &count));
  EXPECT_EQ(0u, count);
}

TEST_F(ImageTest, MappedStoreHoldsPackedRowsAndReadsInStrips) {
  CImage image;
  ASSERT_EQ(1, image.CreateMapped(3, 8, 7, 5, 300, 300));
  EXPECT_EQ(nullptr, image.GetBits());
  ASSERT_NE(nullptr, image.GetMappedStore());
  EXPECT_EQ(105u, image.GetMappedStore()->GetSize());
  BYTE *p = nullptr;
  LPVOID view = image.MapView(0, 105, &p);
  ASSERT_NE(nullptr, view);
  for (int i = 0; i < 105; ++i) p[i] = static_cast<BYTE>(i + 1);
  image.UnmapView(view);
  EXPECT_EQ(105u, image.BeginRead(nullptr));
  std::vector<BYTE> out(105);
  DWORD count = 0, done = 0;
  while (done < 105) {
    ASSERT_EQ(0, image.ReadMapped(out.data() + done, 40, &count));
    ASSERT_GT(count, 0u);
    done += count;
  }
  EXPECT_EQ(105, out[104]);
  EXPECT_EQ(0, image.ReadMapped(out.data(), 40, &count));
  EXPECT_EQ(0u, count);

  // A 1-bit page rounds every row up to whole bytes.
  ASSERT_EQ(1, image.CreateMapped(1, 1, 10, 3, 300, 300));
  EXPECT_EQ(6u, image.GetMappedStore()->GetSize());
  // A page the format cannot hold is refused, not created.
  EXPECT_EQ(0, image.CreateMapped(3, 8, 40000, 40000, 1200, 1200));
  EXPECT_EQ(nullptr, image.GetMappedStore());
}

TEST_F(ImageTest, DrawDeliversBottomUpPaddedRowsOfTheClippedSource) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  CImage image;
  ASSERT_EQ(1, image.Create(3, 8, 3, 2, 300, 300));
  BYTE *bits = image.GetBits();
  for (int i = 0; i < 18; ++i) bits[i] = static_cast<BYTE>(10 + i);
  RECT dest{0, 0, 3, 2};
  ASSERT_EQ(1, image.Draw(dc, dest, RECT{0, 0, 3, 2}, SRCCOPY));
  const BITMAPINFOHEADER *h = image.GetDisplayHeader();
  EXPECT_EQ(24, h->biBitCount);
  EXPECT_EQ(3, h->biWidth);
  EXPECT_EQ(2, h->biHeight);
  EXPECT_EQ(24u, h->biSizeImage);
  const BYTE *d = static_cast<const BYTE *>(GlobalLock(image.GetDisplayData()));
  // Row 0 of the DIB is the bottom row, blue first, padded to 12 bytes.
  const BYTE expect[24] = {21, 20, 19, 24, 23, 22, 27, 26, 25, 0, 0, 0,
                           12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0};
  EXPECT_EQ(0, memcmp(expect, d, 24));
  GlobalUnlock(image.GetDisplayData());

  // A source reaching outside the image is clipped to it; one wholly outside draws nothing.
  ASSERT_EQ(1, image.Draw(dc, dest, RECT{2, 1, 50, 50}, SRCCOPY));
  EXPECT_EQ(1, image.GetDisplayHeader()->biWidth);
  EXPECT_EQ(1, image.GetDisplayHeader()->biHeight);
  d = static_cast<const BYTE *>(GlobalLock(image.GetDisplayData()));
  EXPECT_EQ(27, d[0]);
  EXPECT_EQ(25, d[2]);
  GlobalUnlock(image.GetDisplayData());
  EXPECT_EQ(0, image.Draw(dc, dest, RECT{-10, -10, 0, 0}, SRCCOPY));
  EXPECT_EQ(0, image.Draw(dc, dest, RECT{3, 0, 9, 2}, SRCCOPY));

  // 1 bit: pixels shifted from the source's left column into place, rows padded.
  ASSERT_EQ(1, image.Create(1, 1, 12, 2, 300, 300));
  image.GetBits()[0] = 0x0F;  // row 0: 0000 1111 | 1010 ....
  image.GetBits()[1] = 0xA0;
  image.GetBits()[2] = 0xFF;  // row 1
  image.GetBits()[3] = 0xF0;
  ASSERT_EQ(1, image.Draw(dc, dest, RECT{4, 0, 10, 2}, SRCCOPY));
  d = static_cast<const BYTE *>(GlobalLock(image.GetDisplayData()));
  EXPECT_EQ(0xFC, d[0]);      // bottom row first: columns 4..9 of row 1
  EXPECT_EQ(0xF8, d[4]);      // row 0: 1111 10
  GlobalUnlock(image.GetDisplayData());
  EXPECT_EQ(2u, image.GetDisplayHeader()->biClrUsed);

  // A mapped image has no bits to draw.
  ASSERT_EQ(1, image.CreateMapped(1, 8, 4, 4, 300, 300));
  EXPECT_EQ(0, image.Draw(dc, dest, RECT{0, 0, 4, 4}, SRCCOPY));
  DeleteDC(dc);
}

TEST_F(ImageTest, CloneCopiesInMemoryImagesOnly) {
  CImage image;
  ASSERT_EQ(1, image.Create(1, 8, 5, 3, 150, 200));
  image.GetBits()[14] = 99;
  image.GetPalette()[5] = 7;
  std::unique_ptr<CImage> copy(image.Clone());
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(5, copy->GetWidth());
  EXPECT_EQ(200, copy->GetYResolution());
  EXPECT_EQ(99, copy->GetBits()[14]);
  EXPECT_EQ(7, copy->GetPalette()[5]);

  ASSERT_EQ(0, image.Create(1, 2, 4, 4, 300, 300));
  EXPECT_EQ(nullptr, image.Clone());
  ASSERT_EQ(1, image.CreateMapped(1, 8, 4, 4, 300, 300));
  EXPECT_EQ(nullptr, image.Clone());
}

}  // namespace
