// The push job against the simulated scanner: page streams compared with the charts, the messages
// of every step, driver failures and faults, cancelling, the push status of the zvr8N20 line, the
// disk-space and save-folder tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "page_writers.h"
#include "paths.h"
#include "scan_utility.h"
#include "simscan/simscan.h"
#include "transfer_callback_ex.h"
#include "wintest/test_root.h"

// A call that crashes inside the driver never runs the driver's destructors: what the device
// held stays allocated (the driver is unloaded by then, so the open that made it is named).
extern "C" const char *__lsan_default_suppressions() { return "leak:TQ4K90lld.dll\nleak:zvr8N20lld.dll\nleak:CScanner::DevMon_Open\n"; }

namespace {

using Bytes = std::vector<uint8_t>;

// Records every message and the bytes of every finished page; answers with |answer| when set.
class RecordingCallback : public CTransferCallbackEx {
 public:
  int CreatePageStream(void *, IStream **stream) override {
    ReleasePageStream();
    if (FAILED(CreateStreamOnHGlobal(nullptr, FALSE, &m_pStream))) return -40;
    GetHGlobalFromStream(m_pStream, &m_hGlobal);
    m_pStream->AddRef();
    *stream = m_pStream;
    return 0;
  }
  int TransferCallback(void *, TransferCallbackMessage *message) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(*message);
    if (message->type == TRANSFER_MSG_END_OF_STREAM) pages.push_back(StreamBytes());
    return answer ? answer(*message) : message->status;
  }
  BOOL IsJobGoingOn() const override { return goingOn.load(); }

  // The message types in order, status messages of progress (status 0) left out.
  std::vector<int> Steps() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> steps;
    for (const auto &m : messages)
      if (m.type != TRANSFER_MSG_STATUS || m.status != 0) steps.push_back(m.type == TRANSFER_MSG_STATUS ? 1000 + m.status : m.type);
    return steps;
  }
  std::vector<TransferCallbackMessage> Progress() {
    std::vector<TransferCallbackMessage> progress;
    for (const auto &m : messages)
      if (m.type == TRANSFER_MSG_STATUS && m.status == 0) progress.push_back(m);
    return progress;
  }

  std::mutex mutex;
  std::vector<TransferCallbackMessage> messages;
  std::vector<Bytes> pages;
  std::function<int(const TransferCallbackMessage &)> answer;
  std::atomic<bool> goingOn{true};

 private:
  Bytes StreamBytes() {
    STATSTG st{};
    m_pStream->Stat(&st, STATFLAG_NONAME);
    const BYTE *data = static_cast<const BYTE *>(GlobalLock(m_hGlobal));
    Bytes bytes(data, data + st.cbSize.QuadPart);
    GlobalUnlock(m_hGlobal);
    return bytes;
  }
};

// Statuses appear in Steps() as 1000 + code.
constexpr int S(int code) { return 1000 + code; }
constexpr int NEW_PAGE = TRANSFER_MSG_NEW_PAGE, END_STREAM = TRANSFER_MSG_END_OF_STREAM,
              END_TRANSFER = TRANSFER_MSG_END_OF_TRANSFER, EXIT = TRANSFER_MSG_EXIT;

class ScanJobTest : public ::testing::Test {
 protected:
  explicit ScanJobTest(std::map<std::string, std::string> settings = {}) : root_(settings) {}

  void SetUp() override { Install("TQ4K90", "stage/scan/TQ4K90lld.dll"); }
  void TearDown() override { g_bIsPlatformC = FALSE; }

  // The manager in C:\Scan\ with its profile and the driver under the prefix's name.
  void Install(const std::string &prefix, const std::string &driver) {
    std::filesystem::create_directories(root_.HostPath("Scan"));
    std::filesystem::create_directories(root_.HostPath("Users/Public/Scans"));
    std::filesystem::copy_file(wintest::BuildPath(driver), root_.HostPath("Scan/" + prefix + "lld.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    std::u16string wide(prefix.begin(), prefix.end());
    SetScanhubModulePath(reinterpret_cast<LPCWSTR>((u"C:\\Scan\\" + wide + u"Scanhub.exe").c_str()));
    WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("File Prefix"), reinterpret_cast<LPCWSTR>(wide.c_str()),
                               reinterpret_cast<LPCWSTR>((u"C:\\Windows\\" + wide + u".ini").c_str()));
    WCHAR path[MAX_PATH];
    GetLLDPath(path);  // sets the device line
  }
  void Configure(const std::string &text) {
    std::ofstream(simscan::ConfigPathIn(root_.dir()), std::ios::binary | std::ios::trunc) << text;
  }
  std::string CallLog() const {
    std::ifstream in(root_.dir() + "/" + simscan::kCallLogFileName);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int CountInLog(const std::string &text) const {
    std::string log = CallLog();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  ScanJobParam Job(int dpi, int mode, int right, int bottom, int source = 0) {
    ScanJobParam job{};
    strcpy(job.devicePath, "\\\\.\\Usbscan");
    std::u16string folder = u"C:\\Users\\Public\\Scans\\";
    std::copy(folder.begin(), folder.end(), job.saveFolder);
    job.source = source;
    job.colorMode = mode;
    job.xResolution = job.yResolution = dpi;
    job.right = right;
    job.bottom = bottom;
    job.threshold = 127;
    job.callback = &callback_;
    return job;
  }
  static simscan::Geometry GeometryOf(const ScanJobParam &job, int maxPixels = 0) {
    simscan::Geometry g;
    g.xres = job.xResolution;
    g.yres = job.yResolution;
    g.mode = job.colorMode;
    g.right = job.source == 0 ? std::min(job.right, 10205) : job.right;
    g.bottom = job.source == 0 ? std::min(job.bottom, 14031) : job.bottom;
    g.threshold = job.threshold;
    g.maxPixels = maxPixels;
    return g;
  }
  // The page stream the scan of |source| must give: the bitmap header, then the device's lines
  // as rows of the bitmap (blue first, padded to four bytes).
  static Bytes ExpectedStream(const simscan::PageSource &source, const simscan::Geometry &g) {
    Bytes out(54 + 1024);
    int bits = g.BitsPerPixel(), w = g.PixelsPerLine(), h = g.Lines();
    out.resize(MakeBmpHeader(out.data(), w, h, bits, g.xres));
    Bytes lines = simscan::RenderPage(source, g);
    size_t stride = ((static_cast<size_t>(bits) * w + 31) / 32) * 4, lineBytes = g.LineBytes();
    for (int y = 0; y < h; ++y) {
      Bytes row(stride, 0);
      std::copy_n(&lines[y * lineBytes], lineBytes, row.begin());
      if (bits == 24)
        for (int x = 0; x < w; ++x) std::swap(row[3 * x], row[3 * x + 2]);
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }
  static simscan::PageSource Chart(const char *text, int label) {
    simscan::PageSource s;
    EXPECT_TRUE(simscan::ParsePageSource(text, &s, nullptr));
    s.label = label;
    return s;
  }

  int Run(ScanJobParam job) {
    CScanUtility utility;
    utility.Load();
    return utility.Scan(&job);
  }

  wintest::TestRoot root_;
  RecordingCallback callback_;
};

TEST_F(ScanJobTest, FlatbedPagesAreTheChartAsBitmapStreams) {
  Configure("flatbed = chart:color\n");
  static const struct {
    int dpi, mode, right, bottom;
  } cases[] = {{150, 2, 2400, 1800}, {300, 1, 1203, 900}, {75, 0, 3000, 2000}, {200, 2, 1201, 700}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, mode " << c.mode);
    callback_.messages.clear();
    callback_.pages.clear();
    ScanJobParam job = Job(c.dpi, c.mode, c.right, c.bottom);
    EXPECT_EQ(0, Run(job));
    EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, END_TRANSFER}), callback_.Steps());
    ASSERT_EQ(1u, callback_.pages.size());
    EXPECT_TRUE(ExpectedStream(Chart("chart:color", 1), GeometryOf(job)) == callback_.pages[0]);
    // Progress rises to 100 with the bytes of the page's rows so far.
    auto progress = callback_.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(100, progress.back().percent);
    EXPECT_EQ(static_cast<int>(callback_.pages[0].size() - (c.mode == 2 ? 54 : 54 + (4 << (c.mode ? 8 : 1)))),
              progress.back().bytes);
  }
}

TEST_F(ScanJobTest, ChunksAreWholeRowsOfTheSizeTheResolutionSelects) {
  Configure("flatbed = chart:gray\nlog = 0\n");
  // 600 dpi colour, full width: 5102 pixels, rows of 15308 bytes, 68 rows to a 1 MB chunk.
  ScanJobParam job = Job(600, 2, 10205, 300);
  EXPECT_EQ(0, Run(job));
  auto progress = callback_.Progress();
  ASSERT_EQ(3u, progress.size());  // 150 rows: 68 + 68 + 14
  EXPECT_EQ(68 * 15308, progress[0].bytes);
  EXPECT_EQ(150 * 15308, progress[2].bytes);
  EXPECT_EQ(45, progress[0].percent);
}

TEST_F(ScanJobTest, FeederJobOnTheScanThreadDeliversEverySheet) {
  Configure("feeder.sheets = 3\nfeeder.front.2 = chart:color\n");
  ScanJobParam job = Job(150, 1, 1800, 1200, 1);
  {
    CScanUtility utility;
    utility.Load();
    ASSERT_TRUE(utility.StartScanThread(&job));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), utility.WaitForScanThread(20000));
    EXPECT_FALSE(utility.IsRunning());
  }
  EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, NEW_PAGE, END_STREAM, NEW_PAGE, END_STREAM, END_TRANSFER, EXIT}),
            callback_.Steps());
  ASSERT_EQ(3u, callback_.pages.size());
  const char *charts[] = {"chart:text", "chart:color", "chart:text"};
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ExpectedStream(Chart(charts[i], i + 1), GeometryOf(job)) == callback_.pages[i]) << "sheet " << i + 1;
  EXPECT_EQ(1, CountInLog("ScanDrv_StartScan"));
  EXPECT_EQ(1, CountInLog("ScanDrv_Close"));
}

TEST_F(ScanJobTest, APageIsAsWideAsTheDeviceDeliversAndAFlatbedRequestIsKeptToTheGlass) {
  Configure("flatbed = chart:color\ndevice.max_pixels = 100\n");
  ScanJobParam narrow = Job(150, 2, 2400, 600);
  EXPECT_EQ(0, Run(narrow));
  ASSERT_EQ(1u, callback_.pages.size());
  EXPECT_TRUE(ExpectedStream(Chart("chart:color", 1), GeometryOf(narrow, 100)) == callback_.pages[0]);

  // Legal on the flatbed: the driver is asked for the glass, and the page has the glass's lines.
  Configure("flatbed = chart:gray\n");
  callback_.pages.clear();
  ScanJobParam legal = Job(75, 1, 10200, 16800);
  EXPECT_EQ(0, Run(legal));
  EXPECT_EQ(1, CountInLog("ScanDrv_SetScanParameter 75 75 1 0 0 10200 14031 127 0"));
  ASSERT_EQ(1u, callback_.pages.size());
  EXPECT_TRUE(ExpectedStream(Chart("chart:gray", 1), GeometryOf(legal)) == callback_.pages[0]);
  EXPECT_EQ(2, CountInLog("ScanDrv_SetScanParameterAdj 0,0,0,0 0,0,0,0 0,0,0,0 18 72 0 0 -> 0"));
}

TEST_F(ScanJobTest, DriverFailuresEndThePageAndAreReported) {
  static const struct {
    const char *config;
    std::vector<int> steps;
    size_t pages;
  } cases[] = {
      // Read error on the first line: no end of stream, the end of transfer follows.
      {"fault.jam = 1:0\n", {NEW_PAGE, S(6), END_TRANSFER}, 0},
      // A line delivered short is a failure, not a page made up of stale bytes.
      {"fault.shortread = 1:3\n", {NEW_PAGE, S(-1), END_TRANSFER}, 0},
      {"fault.disconnect = 2:5\n", {NEW_PAGE, END_STREAM, NEW_PAGE, S(12), END_TRANSFER}, 1},
      // Open and start failures end the job at once, with the driver's code.
      {"fault.busy = 1\n", {S(3)}, 0},
      {"fault.coveropen = 1\n", {S(8)}, 0},
      {"fault.status.SetScanParameter = 10\n", {S(10)}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.config);
    Configure(std::string("feeder.sheets = 2\n") + c.config);
    callback_.messages.clear();
    callback_.pages.clear();
    int code = Run(Job(75, 1, 1200, 600, 1));
    EXPECT_EQ(c.steps, callback_.Steps());
    EXPECT_EQ(c.pages, callback_.pages.size());
    EXPECT_EQ(c.steps[c.steps.size() > 1 ? c.steps.size() - 2 : 0] - 1000, code);
  }
  // The device was closed after every job that opened it.
  EXPECT_EQ(5, CountInLog("ScanDrv_Close"));
}

TEST_F(ScanJobTest, ACrashInsideTheDriverIsSurvived) {
  Configure("flatbed = chart:gray\nfault.crash = ReadScanData@3\n");
  EXPECT_EQ(-1, Run(Job(75, 1, 1200, 600)));
  EXPECT_EQ((std::vector<int>{NEW_PAGE, S(-1), END_TRANSFER}), callback_.Steps());
  // The manager lives on and the next job scans.
  Configure("flatbed = chart:gray\n");
  callback_.messages.clear();
  EXPECT_EQ(0, Run(Job(75, 1, 1200, 600)));
  EXPECT_EQ(1u, callback_.pages.size());
}

TEST_F(ScanJobTest, CancelEndsTheJob) {
  Configure("feeder.sheets = 3\n");
  // Cancel pressed during the second page: its next progress answer is 202.
  int pagesBegun = 0;
  callback_.answer = [&](const TransferCallbackMessage &m) {
    if (m.type == TRANSFER_MSG_NEW_PAGE) ++pagesBegun;
    return m.type == TRANSFER_MSG_STATUS && m.status == 0 && pagesBegun == 2 ? 202 : m.status;
  };
  EXPECT_EQ(202, Run(Job(75, 1, 1200, 2400, 1)));
  EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, NEW_PAGE, S(202), END_TRANSFER}), callback_.Steps());
  EXPECT_EQ(1u, callback_.pages.size());
  EXPECT_EQ(1, CountInLog("ScanDrv_AbortScan"));

  // The progress dialog gone (or cancelled) after a page: the device is aborted, the job ends
  // normally.
  callback_.messages.clear();
  callback_.answer = nullptr;
  callback_.answer = [&](const TransferCallbackMessage &m) {
    if (m.type == TRANSFER_MSG_END_OF_STREAM) callback_.goingOn = false;
    return m.status;
  };
  EXPECT_EQ(0, Run(Job(75, 1, 1200, 600, 1)));
  EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, END_TRANSFER}), callback_.Steps());
  EXPECT_EQ(2, CountInLog("ScanDrv_AbortScan"));
}

TEST_F(ScanJobTest, TheDestructorCancelsARunningScanThread) {
  Configure("feeder.sheets = 50\nlog = 0\n");
  ScanJobParam job = Job(300, 1, 10200, 13200, 1);
  {
    CScanUtility utility;
    utility.Load();
    ASSERT_TRUE(utility.StartScanThread(&job));
    Sleep(300);
  }
  auto steps = callback_.Steps();
  ASSERT_GE(steps.size(), 3u);
  EXPECT_LT(callback_.pages.size(), 50u);
  EXPECT_EQ((std::vector<int>{S(202), END_TRANSFER, EXIT}), std::vector<int>(steps.end() - 3, steps.end()));
}

TEST_F(ScanJobTest, MissingDriverOrExportFailsTheOpen) {
  for (const char *driver : std::vector<const char *>{"modules/PartialLld.dll", nullptr}) {
    SCOPED_TRACE(driver ? driver : "no driver");
    std::filesystem::remove(root_.HostPath("Scan/TQ4K90lld.dll"));
    if (driver) std::filesystem::copy_file(wintest::BuildPath(driver), root_.HostPath("Scan/TQ4K90lld.dll"));
    CScanner scanner;
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetLLDPath(path));
    EXPECT_EQ(-3, scanner.LoadLLD(path));
    EXPECT_FALSE(scanner.IsLoaded());
    callback_.messages.clear();
    EXPECT_EQ(-1, Run(Job(75, 1, 1200, 600)));
    EXPECT_EQ((std::vector<int>{S(-1)}), callback_.Steps());
  }
}

TEST_F(ScanJobTest, SaveFolderMissingEndsTheJobBeforeTheFirstPage) {
  Configure("flatbed = chart:gray\n");
  ScanJobParam job = Job(75, 1, 1200, 600);
  std::u16string gone = u"C:\\Users\\Public\\Gone\\";
  std::fill(std::begin(job.saveFolder), std::end(job.saveFolder), 0);
  std::copy(gone.begin(), gone.end(), job.saveFolder);
  EXPECT_EQ(-51, Run(job));
  EXPECT_EQ((std::vector<int>{S(-51), END_TRANSFER}), callback_.Steps());
  EXPECT_EQ(1, CountInLog("ScanDrv_AbortScan"));

  // Removed between two pages: the first page stays, the job ends before the second.
  Configure("feeder.sheets = 2\n");
  callback_.messages.clear();
  callback_.answer = [&](const TransferCallbackMessage &m) {
    if (m.type == TRANSFER_MSG_END_OF_STREAM) std::filesystem::remove(root_.HostPath("Users/Public/Scans"));
    return m.status;
  };
  EXPECT_EQ(-51, Run(Job(75, 1, 1200, 600, 1)));
  EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, NEW_PAGE, S(-51), END_TRANSFER}), callback_.Steps());
}

// The zvr8N20 line: its own open, and the next pushed page polled while the device is not ready.
class PlatformCScanJobTest : public ScanJobTest {
 protected:
  void SetUp() override { Install("zvr8N20", "stage/scan/TQ4K90lld.dll"); }
};

TEST_F(PlatformCScanJobTest, NextPageIsPolledWhileTheDeviceIsNotReady) {
  ASSERT_TRUE(g_bIsPlatformC);
  Configure("feeder.sheets = 2\ntiming.scan_ms = 1100\n");
  ScanJobParam job = Job(75, 1, 1200, 600, 1);
  job.multiPage = 1;
  // The device has no further page at the end: the line's driver says so with its code.
  EXPECT_EQ(7, Run(job));
  EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, NEW_PAGE, END_STREAM, S(7), END_TRANSFER}), callback_.Steps());
  EXPECT_EQ(1, CountInLog("ScanDrv_Open_C"));
  EXPECT_EQ(0, CountInLog("ScanDrv_Open "));
  EXPECT_GE(CountInLog("ScanDrv_GetNextPushStatus  -> 13"), 2);

  // A single-page job asks for nothing more.
  callback_.messages.clear();
  job.multiPage = 0;
  EXPECT_EQ(0, Run(job));
  EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, END_TRANSFER}), callback_.Steps());
}

TEST_F(PlatformCScanJobTest, MultiScanWaitsForEachSheetAndEndsWithTheStacksEnd) {
  Configure("feeder.sheets = 3\nfeeder.front.2 = chart:color\ntiming.push_ms = 600\n");
  ScanJobParam job = Job(75, 1, 1200, 600, 4);
  job.multiPage = 1;
  EXPECT_EQ(2, Run(job));
  EXPECT_EQ((std::vector<int>{NEW_PAGE, END_STREAM, NEW_PAGE, END_STREAM, NEW_PAGE, END_STREAM, S(2), END_TRANSFER}),
            callback_.Steps());
  ASSERT_EQ(3u, callback_.pages.size());
  const char *charts[] = {"chart:text", "chart:color", "chart:text"};
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ExpectedStream(Chart(charts[i], i + 1), GeometryOf(job)) == callback_.pages[i]) << "sheet " << i + 1;
  EXPECT_GE(CountInLog("ScanDrv_GetNextPushStatus  -> 13"), 2);
  EXPECT_EQ(2, CountInLog("ScanDrv_GetNextPushStatus  -> 0"));
  EXPECT_EQ(1, CountInLog("ScanDrv_GetNextPushStatus  -> 2"));
  EXPECT_EQ(1, CountInLog("ScanDrv_SetScanParameter 75 75 1 0 0 1200 600 127 4 -> 0"));
}

class DiskShortScanJobTest : public ScanJobTest {
 protected:
  // 300 MB and a gray letter page's twice 1200 dpi (8.5 x 11 in) less one byte.
  static constexpr uint64_t kNeed = 0x12C00000ull + 10200ull * 13200 * 2;
  DiskShortScanJobTest() : ScanJobTest({{"DiskFreeBytes", std::to_string(kNeed - 1)}}) {}
};

TEST_F(DiskShortScanJobTest, TooLittleFreeSpaceEndsTheJob) {
  Configure("flatbed = chart:gray\n");
  ScanJobParam letter = Job(75, 1, 10200, 13200);
  EXPECT_FALSE(CScanUtility::HasEnoughDiskSpace(&letter));
  letter.bottom = 13199;
  EXPECT_TRUE(CScanUtility::HasEnoughDiskSpace(&letter));
  letter.bottom = 13200;
  EXPECT_EQ(-54, Run(letter));
  EXPECT_EQ((std::vector<int>{S(-54), END_TRANSFER}), callback_.Steps());
  EXPECT_TRUE(callback_.pages.empty());
  // A colour page of the full bed needs more than 2 GB: counted without overflow.
  ScanJobParam colour = Job(600, 2, 10205, 14031);
  EXPECT_FALSE(CScanUtility::HasEnoughDiskSpace(&colour));
}

}  // namespace
