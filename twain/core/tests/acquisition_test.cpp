// Pages from the simulated scanner through ScanToImageBuf_mapfile: pixels against the chart in
// every colour mode, progress, short pages, driver failures and faults, cancelling and crashes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "dsglobals.h"
#include "winplat/root.h"
#include "scan_fixture.h"

// A call that crashes inside the driver never runs the driver's destructors, so what that call
// held stays allocated: the leak checker is told to leave the driver's allocations alone.
extern "C" const char *__lsan_default_suppressions() { return "leak:zvr7lld.dll\n"; }

namespace {

using dstest::Area;
using Bytes = std::vector<uint8_t>;

class AcquisitionTest : public dstest::ScanTest {};

TEST_F(AcquisitionTest, FlatbedPagesMatchTheChartInEveryMode) {
  Configure("flatbed = chart:color\n");
  static const struct {
    int dpi, mode;
    double w, h;
  } cases[] = {{75, 0, 4, 3}, {150, 1, 2.5, 2}, {300, 2, 1.5, 1.1}, {150, 2, 3, 1}, {300, 0, 2.01, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, mode " << c.mode);
    simscan::Geometry g = Area(c.dpi, c.mode, c.w, c.h);
    Start(g);
    ASSERT_EQ(0, ScanPage(g));
    EXPECT_EQ(simscan::RenderPage(Chart("chart:color"), g), PageBytes());
    CImage &page = assistor_->GetPageImage();
    EXPECT_EQ(g.PixelsPerLine(), page.GetWidth());
    EXPECT_EQ(g.Lines(), page.GetHeight());
    EXPECT_EQ(static_cast<DWORD>(g.PageBytes()), page.GetTransferTotal());
    g_LLD.DevMon_Nop14();
    EXPECT_EQ(0, g_LLD.DevMon_Close());
  }
  EXPECT_TRUE(dialog_.errorIds.empty());
}

// The page as a DIB file would hold it: rows bottom-up, padded to 4 bytes, blue first.
std::vector<uint8_t> AsDibRows(const std::vector<uint8_t> &page, const simscan::Geometry &g) {
  size_t row = g.LineBytes(), stride = (row + 3) / 4 * 4;
  std::vector<uint8_t> out(stride * g.Lines(), 0);
  for (int y = 0; y < g.Lines(); ++y) {
    uint8_t *to = out.data() + stride * (g.Lines() - 1 - y);
    memcpy(to, page.data() + row * y, row);
    if (g.mode == 2)
      for (size_t x = 0; x + 2 < row; x += 3) std::swap(to[x], to[x + 2]);
  }
  return out;
}

TEST_F(AcquisitionTest, ScannedPagesBecomeTheNativeDibAndTheBmpFile) {
  Configure("flatbed = chart:color\n");
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    simscan::Geometry g = Area(150, mode, 1.3, 1);
    const std::vector<uint8_t> expect = AsDibRows(simscan::RenderPage(Chart("chart:color"), g), g);
    const DWORD offBits = mode == 0 ? 62 : mode == 1 ? 1078 : 54;
    Start(g);
    ASSERT_EQ(0, ScanPage(g));
    HGLOBAL dib = reinterpret_cast<HGLOBAL>(assistor_->MakeNativeDIB(dialog_.width, dialog_.height, mode, TEXT("")));
    ASSERT_NE(nullptr, dib);
    const BYTE *p = static_cast<const BYTE *>(GlobalLock(dib));
    ASSERT_EQ(offBits - 14 + expect.size(), GlobalSize(dib));
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), p + offBits - 14));
    GlobalUnlock(dib);
    GlobalFree(dib);

    g_LLD.DevMon_Close();
    Start(g);
    ASSERT_EQ(0, ScanPage(g));
    ASSERT_EQ(kDibFileWritten, assistor_->MakeNativeDIB(dialog_.width, dialog_.height, mode, TEXT("C:\\scan.bmp")));
    std::ifstream in(root_.HostPath("scan.bmp"), std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(offBits + expect.size(), file.size());
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), file.begin() + offBits));
    g_LLD.DevMon_Close();
  }
}

// The scan callback's part as the scan dialog plays it: notices become device states and wake
// whoever waits for the next page.
struct StateRecorder {
  CDsAssistor *assistor;
  std::mutex lock;
  std::vector<unsigned> codes;
  static unsigned CallBack(void *context, unsigned code, void *, void *) {
    auto *self = static_cast<StateRecorder *>(context);
    static const int kStates[12] = {0, 0, 1, 2, 0, 0, 0, 5, 6, 7, 0, 7};
    {
      std::lock_guard<std::mutex> guard(self->lock);
      self->codes.push_back(code);
    }
    if (code < 12 && kStates[code]) {
      self->assistor->SetDevState(kStates[code]);
      SetEvent(DevStateEvent());
    }
    return 0;
  }
  // Waits for the device state |state| or a later one.
  bool WaitFor(int state) {
    for (int i = 0; i < 100; ++i) {
      if (assistor->GetDevState() >= state) return true;
      WaitForSingleObject(DevStateEvent(), 100);
    }
    return false;
  }
};

TEST_F(AcquisitionTest, FeederPagesWithTheManualDuplexTurn) {
  Configure("feeder.sheets = 2\nfeeder.front.2 = chart:color\ntiming.turn_ms = 200\n");
  simscan::Geometry g = Area(75, 2, 2, 1.5);
  StateRecorder recorder{assistor_.get(), {}, {}};
  ASSERT_EQ(0, g_LLD.DevMon_Open("\\\\.\\Usbscan"));
  EXPECT_EQ(0, g_LLD.DevMon_SetCallBackFun(&StateRecorder::CallBack, &recorder));
  EXPECT_EQ(0, g_LLD.DevMon_GetADFStatus());
  ASSERT_EQ(0, g_LLD.DevMon_SetScanParameter(g.xres, g.yres, g.mode, g.left, g.top, g.right, g.bottom, 128, 2));
  ASSERT_EQ(0, g_LLD.DevMon_GetScanParameter(&dialog_.width, &dialog_.height));
  dialog_.colourMode = g.mode;
  ASSERT_EQ(0, g_LLD.DevMon_StartScan());
  const simscan::PageSource pages[] = {Chart("chart:text", 1), Chart("chart:color", 2), Chart("chart:gray", 101),
                                       Chart("chart:gray", 102)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    simscan::PageSource expect = pages[i];
    expect.turned = i >= 2;
    if (i == 2) {
      // The fronts are done: the driver asks for the stack to be turned, then says it is back.
      EXPECT_TRUE(recorder.WaitFor(5));
    }
    ASSERT_EQ(0, ScanPage(g));
    EXPECT_TRUE(simscan::RenderPage(expect, g) == PageBytes());
  }
  EXPECT_TRUE(recorder.WaitFor(7));
  {
    std::lock_guard<std::mutex> guard(recorder.lock);
    EXPECT_EQ((std::vector<unsigned>{2, 3, 3, 7, 8, 3, 3, 9}), recorder.codes);
  }
  g_LLD.DevMon_Close();
}

TEST_F(AcquisitionTest, ProgressRisesToAHundredAndIsPostedOnlyOnChange) {
  Configure("flatbed = chart:gray\ntiming.scan_ms = 700\ntiming.transfer_ms = 500\n");
  simscan::Geometry g = Area(150, 1, 2, 2);
  Start(g);
  ASSERT_EQ(0, ScanPage(g));
  std::vector<int> progress = dialog_.TakeProgress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(100, progress.back());
  // The poller's part: scanning up to 80, receiving from 80, then 90 as the rows' base.
  auto has = [&](auto pred) { return std::any_of(progress.begin(), progress.end(), pred); };
  EXPECT_TRUE(has([](int p) { return p > 0 && p <= 80; }));
  EXPECT_TRUE(has([](int p) { return p > 80 && p < 90; }));
  // From the poller's 90 on, the rows' percentages only rise.
  auto ninety = std::find(progress.begin(), progress.end(), 90);
  ASSERT_NE(progress.end(), ninety);
  for (auto it = ninety + 1; it != progress.end(); ++it) EXPECT_GE(*it, *(it - 1));
  EXPECT_LE(std::count(progress.begin(), progress.end(), 100), 1);
}

TEST_F(AcquisitionTest, APageThatEndsEarlyKeepsItsLengthAndEndsWhite) {
  static const struct {
    const char *fault;
    int line;
    bool half;
  } cases[] = {{"fault.shortread = 1:40\n", 40, true}, {"fault.eof = 1:25\n", 25, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fault);
    Configure(std::string("flatbed = chart:text\n") + c.fault);
    simscan::Geometry g = Area(150, 1, 2, 1);
    Start(g);
    ASSERT_EQ(0, ScanPage(g));
    std::vector<uint8_t> page = PageBytes(), expect = simscan::RenderPage(Chart("chart:text"), g);
    ASSERT_EQ(expect.size(), page.size());
    size_t row = g.LineBytes();
    size_t kept = c.line * row + (c.half ? row / 2 : 0);
    EXPECT_TRUE(std::equal(expect.begin(), expect.begin() + kept, page.begin()));
    EXPECT_TRUE(std::all_of(page.begin() + kept, page.end(), [](uint8_t b) { return b == 255; }));
    EXPECT_EQ(g.Lines(), assistor_->GetPageImage().GetHeight());
    EXPECT_EQ(100, dialog_.TakeProgress().back());
    g_LLD.DevMon_Close();
  }
}

TEST_F(AcquisitionTest, ARowLongerThanAWindowIsReadOneRowAtATime) {
  Configure("flatbed = chart:white\n");
  simscan::Geometry g = Area(75, 2, 1, 1);
  Start(g);
  // 90000 colour pixels: 270000 bytes a row, more than one window holds.
  ASSERT_EQ(0, assistor_->ScanToImageBuf_mapfile(&dialog_, 90000, 3, 2, 75));
  EXPECT_EQ(810000u, assistor_->GetPageImage().GetTransferTotal());
  Bytes page = PageBytes();
  EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 255; }));
  g_LLD.DevMon_Close();
}

TEST_F(AcquisitionTest, EveryReadStatusBecomesItsResultAndText) {
  // The transfer's error text (operation 6) for each status the driver can answer to a read.
  static const struct {
    int status, result;
    UINT text;
  } cases[] = {
      {1, -1, 1103},  {2, 200, 1103},  {3, -21, 1104}, {4, -4, 1101},  {6, -7, 1140},   {7, -73, 1103},
      {8, -72, 1143}, {9, -12, 1103},  {10, -1, 1103}, {11, -1, 1103}, {12, -210, 1101}, {13, -74, 1103},
      {14, -9, 1103}, {15, -75, 1103}, {16, 1, 1103},  {17, -1, 1103}, {-2, -1, 1103},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.status);
    Configure("fault.status.ReadScanData = " + std::to_string(c.status) + "\n");
    simscan::Geometry g = Area(75, 2, 1, 1);
    Start(g);
    int result = ScanPage(g);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.text, GetLLDErrorTextId(6, result));
    g_LLD.DevMon_Close();
  }
}

TEST_F(AcquisitionTest, InjectedFaultsReachTheirResultsAndTexts) {
  simscan::Geometry g = Area(75, 1, 2, 2);
  // Paper jam and lost connection during the page.
  Configure("fault.jam = 1:10\n");
  Start(g);
  int jam = ScanPage(g);
  EXPECT_EQ(-7, jam);
  EXPECT_EQ(1140u, GetLLDErrorTextId(6, jam));
  g_LLD.DevMon_Close();
  Configure("fault.disconnect = 1:5\n");
  Start(g);
  int lost = ScanPage(g);
  EXPECT_EQ(-210, lost);
  EXPECT_EQ(1101u, GetLLDErrorTextId(6, lost));
  g_LLD.DevMon_Close();

  // Busy device, open cover, empty feeder.
  Configure("fault.busy = 1\n");
  int busy = g_LLD.DevMon_Open("\\\\.\\Usbscan");
  EXPECT_EQ(-21, busy);
  EXPECT_EQ(1104u, GetLLDErrorTextId(0, busy));
  Configure("fault.coveropen = 1\n");
  ASSERT_EQ(0, g_LLD.DevMon_Open("\\\\.\\Usbscan"));
  ASSERT_EQ(0, g_LLD.DevMon_SetScanParameter(75, 75, 1, 0, 0, 1200, 1200, 128, 0));
  int cover = g_LLD.DevMon_StartScan();
  EXPECT_EQ(-72, cover);
  EXPECT_EQ(1143u, GetLLDErrorTextId(1, cover));
  g_LLD.DevMon_Close();
  Configure("feeder.sheets = 2\nfault.feederempty = 1\n");
  ASSERT_EQ(0, g_LLD.DevMon_Open("\\\\.\\Usbscan"));
  int empty = g_LLD.DevMon_GetADFStatus();
  EXPECT_EQ(-73, empty);
  EXPECT_EQ(1139u, GetLLDErrorTextId(1, empty));
  g_LLD.DevMon_Close();
  EXPECT_EQ(-73, g_LLD.DevMon_GetADFStatus());  // no device open
}

TEST_F(AcquisitionTest, ACrashInsideTheDriverBecomesAFailure) {
  Configure("fault.crash = ReadScanData@2\n");
  simscan::Geometry g = Area(75, 1, 1, 1);
  Start(g);
  EXPECT_EQ(-1, ScanPage(g));
  // The host lives on, and so does the device.
  EXPECT_EQ(0, g_LLD.DevMon_AbortScan());
  EXPECT_EQ(0, g_LLD.DevMon_Close());
  Configure("fault.crash = Close\n");
  ASSERT_EQ(0, g_LLD.DevMon_Open("\\\\.\\Usbscan"));
  EXPECT_EQ(-1, g_LLD.DevMon_Close());
  EXPECT_TRUE(g_LLD.IsDeviceOpen());
  Configure("");
  EXPECT_EQ(0, g_LLD.DevMon_Close());
}

TEST_F(AcquisitionTest, CancelReleasesABlockedRead) {
  Configure("fault.stall = 1:3\n");
  simscan::Geometry g = Area(75, 1, 1, 1);
  Start(g);
  std::thread cancel([] {
    Sleep(300);
    g_LLD.DevMon_CancelScan();
  });
  int result = ScanPage(g);
  cancel.join();
  EXPECT_EQ(-9, result);
  g_LLD.DevMon_Close();
}

TEST_F(AcquisitionTest, APageStoreThatCannotBeMadeEndsTheScan) {
  // Larger than a store can be.
  simscan::Geometry g = Area(75, 2, 1, 1);
  Start(g);
  EXPECT_EQ(-10000, assistor_->ScanToImageBuf_mapfile(&dialog_, 40000, 40000, 2, 1200));
  EXPECT_EQ(std::vector<UINT>({1105}), dialog_.errorIds);
  EXPECT_FALSE(g_LLD.IsDeviceOpen());
  EXPECT_EQ(1, g_bDevClosed);
  // A full disk.
  Start(g);
  winplat::SetRootSetting("DiskFreeBytes", "4096");
  EXPECT_EQ(-10000, ScanPage(g));
  winplat::SetRootSetting("DiskFreeBytes", "");
  EXPECT_EQ(2u, dialog_.errorIds.size());
  // No temporary folder to put it in.
  Start(g);
  SetEnvironmentVariableW(TEXT("TMP"), TEXT("C:\\gone\\"));
  SetEnvironmentVariableW(TEXT("TEMP"), TEXT("C:\\gone\\"));
  EXPECT_EQ(-10000, ScanPage(g));
  EXPECT_EQ(3u, dialog_.errorIds.size());
}

TEST_F(AcquisitionTest, BindingContract) {
  Configure("net.hosts = 10.1.2.3 scanhost\n");
  dialog_.resolutionIndex = 4;
  ASSERT_EQ(0, g_LLD.DevMon_Open("\\\\.\\Usbscan"));
  EXPECT_EQ(-1, g_LLD.DevMon_Open(nullptr));  // refused by the driver
  g_LLD.DevMon_Close();
  dialog_.resolutionIndex = 2;
  ASSERT_EQ(0, g_LLD.DevMon_Open("\\\\.\\Usbscan"));
  EXPECT_EQ(0, g_LLD.DevMon_DetectNetMFP("scanhost", "public"));
  EXPECT_GT(0, g_LLD.DevMon_DetectNetMFP("otherhost", "public"));
  int count = 0;
  EXPECT_EQ(0, g_LLD.DevMon_BroadcastMFP(&count, nullptr, 0));
  EXPECT_EQ(2, count);
  std::vector<char> names(count * kMfpNameSize, 'x');
  EXPECT_EQ(0, g_LLD.DevMon_BroadcastMFP(&count, names.data(), 0));
  EXPECT_EQ(2, count);
  EXPECT_STREQ("10.1.2.3", names.data());
  EXPECT_EQ(0, g_LLD.DevMon_CheckConnect(1, nullptr));

  // The staging buffer follows the row size.
  ASSERT_EQ(0, g_LLD.DevMon_SetScanParameter(75, 75, 1, 0, 0, 1200, 1200, 128, 0));
  ASSERT_EQ(0, g_LLD.DevMon_StartScan());
  char row[75];
  int read = 0;
  ASSERT_EQ(0, g_LLD.DevMon_ReadScanData(row, 75, &read));
  EXPECT_EQ(75, read);
  EXPECT_EQ(75, g_LLD.GetStagingSize());
  ASSERT_EQ(0, g_LLD.DevMon_ReadScanData(row, 30, &read));
  EXPECT_EQ(30, g_LLD.GetStagingSize());
  // Unloading with a device open closes it first.
  g_LLD.Uninit();
  std::string log = CallLog();
  EXPECT_NE(std::string::npos, log.find("ScanDrv_SetResolution1200 1"));
  EXPECT_NE(std::string::npos, log.find("ScanDrv_SetResolution1200 0"));
  EXPECT_NE(std::string::npos, log.find("ScanDrv_DetectNetMFP scanhost"));
  EXPECT_NE(std::string::npos, log.rfind("ScanDrv_Close"));
  EXPECT_EQ(1, g_LLD.Init());
}

}  // namespace
