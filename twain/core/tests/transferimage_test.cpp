// The transfer images of a page: the packed DIB, the BMP file and its failures, the palette
// query's DIB, the free-space check and the device state.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "dsassistor.h"
#include "scan_fixture.h"
#include "winplat/root.h"
#include "winplat/testhooks.h"

namespace {

using Bytes = std::vector<BYTE>;

class TransferImageTest : public dstest::DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    SetScanDialogFields(&dialog_);
  }
  void TearDown() override {
    SetScanDialogFields(nullptr);
    winplat::FailAllocationsFrom(0);
    DsTest::TearDown();
  }
  // A mapped page whose byte i of row y is (y * 7 + i) & 0xFF.
  void MakePage(int spp, int bps, int width, int height, int dpi = 300) {
    CImage &page = assistor_.GetPageImage();
    ASSERT_EQ(1, page.CreateMapped(spp, bps, width, height, dpi, dpi));
    uint64_t row = page.GetRowBytes();
    BYTE *p = nullptr;
    LPVOID view = page.MapView(0, static_cast<DWORD>(row * height), &p);
    ASSERT_NE(nullptr, view);
    for (int y = 0; y < height; ++y)
      for (uint64_t i = 0; i < row; ++i) p[y * row + i] = static_cast<BYTE>(y * 7 + i);
    page.UnmapView(view);
  }
  static Bytes Dib(UINT_PTR handle) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(handle);
    const BYTE *p = static_cast<const BYTE *>(GlobalLock(h));
    Bytes out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
  }
  Bytes ReadFile(const std::string &relUnderC) {
    std::ifstream in(root_.HostPath(relUnderC), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static BITMAPINFOHEADER Header(const Bytes &dib, size_t at = 0) {
    BITMAPINFOHEADER h;
    memcpy(&h, dib.data() + at, sizeof h);
    return h;
  }

  CDsAssistor assistor_;
  dstest::FakeScanDialog dialog_;
};

TEST_F(TransferImageTest, GrayPageBecomesABottomUpDibWithAGrayPalette) {
  MakePage(1, 8, 101, 3);
  Bytes dib = Dib(assistor_.MakeNativeDIB(101, 3, 1, TEXT("")));
  ASSERT_EQ(1064u + 3 * 104, dib.size());
  BITMAPINFOHEADER h = Header(dib);
  EXPECT_EQ(40u, h.biSize);
  EXPECT_EQ(101, h.biWidth);
  EXPECT_EQ(3, h.biHeight);
  EXPECT_EQ(8, h.biBitCount);
  EXPECT_EQ(256u, h.biClrUsed);
  EXPECT_EQ(312u, h.biSizeImage);
  EXPECT_EQ(11811, h.biXPelsPerMeter);  // 300 dpi
  EXPECT_EQ(200, dib[40 + 4 * 200]);
  EXPECT_EQ(200, dib[40 + 4 * 200 + 2]);
  // DIB row 0 is page row 2; the padding stays 0.
  const BYTE *row0 = dib.data() + 1064;
  EXPECT_EQ(14, row0[0]);
  EXPECT_EQ(static_cast<BYTE>(14 + 100), row0[100]);
  EXPECT_EQ(0, row0[101]);
  EXPECT_EQ(0, dib[1064 + 2 * 104]);
  // The page is released with its store.
  EXPECT_EQ(nullptr, assistor_.GetPageImage().GetMappedStore());
}

TEST_F(TransferImageTest, BmpFilesByColourMode) {
  static const struct {
    int mode, spp, bps, width;
    DWORD offBits, stride;
  } cases[] = {{0, 1, 1, 20, 62, 4}, {1, 1, 8, 101, 1078, 104}, {2, 3, 8, 5, 54, 16}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    MakePage(c.spp, c.bps, c.width, 4);
    ASSERT_EQ(kDibFileWritten, assistor_.MakeNativeDIB(c.width, 4, c.mode, TEXT("C:\\page.bmp")));
    Bytes file = ReadFile("page.bmp");
    ASSERT_EQ(c.offBits + 4 * c.stride, file.size());
    BITMAPFILEHEADER fh;
    memcpy(&fh, file.data(), sizeof fh);
    EXPECT_EQ(0x4D42, fh.bfType);
    DWORD size = fh.bfSize, offBits = fh.bfOffBits;
    EXPECT_EQ(file.size(), size);
    EXPECT_EQ(c.offBits, offBits);
    BITMAPINFOHEADER h = Header(file, 14);
    EXPECT_EQ(c.mode == 0 ? 1 : c.mode == 1 ? 8 : 24, h.biBitCount);
    // The bottom row (page row 3) comes first.
    const BYTE *row = file.data() + c.offBits;
    if (c.mode == 2) {
      EXPECT_EQ(21 + 2, row[0]);  // blue, green, red
      EXPECT_EQ(21 + 1, row[1]);
      EXPECT_EQ(21 + 0, row[2]);
    } else {
      EXPECT_EQ(21, row[0]);
    }
  }
}

TEST_F(TransferImageTest, AFileThatCannotBeWrittenIsAFailure) {
  MakePage(1, 8, 16, 4);
  EXPECT_EQ(kDibFileFailed, assistor_.MakeNativeDIB(16, 4, 1, TEXT("C:\\missing\\page.bmp")));
  // A disk that fills up on the way leaves no cut-off file behind.
  MakePage(1, 8, 16, 4);
  winplat::SetRootSetting("DiskFreeBytes", "1000");
  EXPECT_EQ(kDibFileFailed, assistor_.MakeNativeDIB(16, 4, 1, TEXT("C:\\full.bmp")));
  winplat::SetRootSetting("DiskFreeBytes", "");
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(TEXT("C:\\full.bmp")));
}

TEST_F(TransferImageTest, OutOfMemoryShowsTheMemoryText) {
  MakePage(3, 8, 16, 4);
  winplat::FailAllocationsFrom(1);
  EXPECT_EQ(0u, assistor_.MakeNativeDIB(16, 4, 2, TEXT("")));
  winplat::FailAllocationsFrom(0);
  EXPECT_EQ(std::vector<UINT>({1105}), dialog_.errorIds);
  // A DIB beyond what a BMP can describe is refused the same way.
  EXPECT_EQ(0u, assistor_.MakeNativeDIB(70000, 70000, 2, TEXT("")));
}

TEST_F(TransferImageTest, PackedDibFromInMemoryBitsAndThePaletteQuery) {
  CImage &page = assistor_.GetPageImage();
  ASSERT_EQ(1, page.Create(1, 8, 3, 2, 300, 300));
  memcpy(page.GetBits(), "\x01\x02\x03\x04\x05\x06", 6);
  Bytes dib = Dib(assistor_.MakePackedDIB(3, 2, 300, TEXT("")));
  ASSERT_EQ(1064u + 8, dib.size());
  EXPECT_EQ(4, dib[1064]);
  EXPECT_EQ(1, dib[1068]);
  EXPECT_EQ(nullptr, page.GetBits());
  // Header and palette only, for the palette query.
  Bytes header = Dib(assistor_.MakePackedDIB(0, 0, 300, TEXT("")));
  EXPECT_EQ(1064u, header.size());
  EXPECT_EQ(256u, Header(header).biClrUsed);

  // Out of memory even after the rows were parked: nothing is left in the work folder.
  ASSERT_EQ(1, page.Create(3, 8, 3, 2, 300, 300));
  winplat::FailAllocationsFrom(1);
  EXPECT_EQ(0u, assistor_.MakePackedDIB(3, 2, 300, TEXT("")));
  winplat::FailAllocationsFrom(0);
  WCHAR folder[MAX_PATH], pattern[MAX_PATH];
  GetTmpdataFolder(folder, nullptr, TEXT("*"));
  lstrcpyW(pattern, folder);
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern, &found);
  int files = 0;
  if (h != INVALID_HANDLE_VALUE) {
    do files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(h, &found));
    FindClose(h);
  }
  EXPECT_EQ(0, files);
  // A depth no DIB has.
  ASSERT_EQ(1, page.Create(1, 16, 3, 2, 300, 300));
  EXPECT_EQ(0u, assistor_.MakePackedDIB(3, 2, 300, TEXT("")));
}

TEST_F(TransferImageTest, FreeSpaceForTheTurnedPage) {
  winplat::SetRootSetting("DiskFreeBytes", "40960");
  EXPECT_EQ(1, CheckFreeDiskSpace(8, 64, 640));  // exactly the free space
  EXPECT_EQ(0, CheckFreeDiskSpace(8, 64, 641));
  EXPECT_EQ(0, CheckFreeDiskSpace(24, 100, 200));
  EXPECT_EQ(1, CheckFreeDiskSpace(1, 100000, 100000));  // a 1-bit page always passes
  winplat::SetRootSetting("DiskFreeBytes", "");
}

TEST_F(TransferImageTest, DeviceStateAndItsEvent) {
  EXPECT_EQ(0, assistor_.GetDevState());
  HANDLE event = DevStateEvent();
  ASSERT_NE(nullptr, event);
  EXPECT_EQ(event, g_devStateEvent);
  EXPECT_EQ(event, DevStateEvent());
  assistor_.SetDevState(5);
  SetEvent(event);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));  // auto-reset
  EXPECT_EQ(5, assistor_.GetDevState());
  EXPECT_NE(std::string::npos, Debug().find("SetDevState: 5"));
  EXPECT_NE(std::string::npos, Debug().find("GetDevState"));
}

}  // namespace
