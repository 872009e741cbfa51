// A push job's feeder pages (A4, 300 dpi gray and 600 dpi colour) from the simulated driver through
// the scan thread's page loop to TIFF, JPEG and a multi-page PDF, beside libtiff's and libjpeg's own
// encoding of the same pages. Counters: pages per second, and the growth of the peak resident
// memory during the job (for 5 and for 20 pages: it must not grow with the page count).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gdiplus.h"
#include "own_encoding.h"
#include "page_writers.h"
#include "paths.h"
#include "scan_utility.h"
#include "simscan/simscan.h"
#include "transfer_callback_ex.h"
#include "wintest/test_root.h"

namespace {

constexpr int kA4Width = 9921, kA4Height = 14031;  // 1/1200 inch

// Peak resident memory (kB) since the last reset.
long PeakRssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The general half's page streams; saves every page as the manager does: TIFF and JPEG under a page name each, a PDF job's pages
// as temporary JPEGs joined at the end.
class SavingCallback : public CTransferCallbackEx {
 public:
  explicit SavingCallback(int saveType) : m_saveType(saveType) {}
  int TransferCallback(void *, TransferCallbackMessage *m) override {
    if (m->type == TRANSFER_MSG_END_OF_STREAM) {
      WCHAR path[MAX_PATH];
      int n = static_cast<int>(m_pages.size()) + 1;
      if (m_saveType == SAVE_TYPE_PDF) {
        WCHAR dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        GetTempFileNameW(dir, TEXT("Jpg"), 0, path);
      } else {
        wsprintfW(path, TEXT("C:\\Scans\\page-%03d.%s"), n, m_saveType == SAVE_TYPE_TIFF ? TEXT("tif") : TEXT("jpg"));
      }
      if (SaveImageStream(m_pStream, path, m_saveType == SAVE_TYPE_PDF ? SAVE_TYPE_JPEG : m_saveType) != 0) return -1;
      m_pages.emplace_back(path);
    } else if (m->type == TRANSFER_MSG_END_OF_TRANSFER && m_saveType == SAVE_TYPE_PDF) {
      if (CreatePdfFromJpg(&m_pages, TEXT("C:\\Scans\\job.pdf"), m_resolution, nullptr) != 0) return -1;
    }
    return m->status;
  }
  BOOL IsJobGoingOn() const override { return TRUE; }
  int m_resolution = 300;
  ScanFileList m_pages;

 private:
  int m_saveType;
};

class Env {
 public:
  Env() {
    Gdiplus::GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
    std::filesystem::create_directories(root.HostPath("Scan"));
    std::filesystem::create_directories(root.HostPath("Scans"));
    std::filesystem::copy_file(wintest::BuildPath("stage/scan/TQ4K90lld.dll"), root.HostPath("Scan/TQ4K90lld.dll"));
    SetScanhubModulePath(TEXT("C:\\Scan\\TQ4K90Scanhub.exe"));
    WritePrivateProfileStringW(TEXT("TWAIN"), TEXT("File Prefix"), TEXT("TQ4K90"), TEXT("C:\\Windows\\TQ4K90.ini"));
  }
  ~Env() { GdiplusShutdown(token_); }
  void Sheets(int n) {
    std::ofstream(simscan::ConfigPathIn(root.dir()), std::ios::trunc)
        << "feeder.sheets = " << n << "\nfeeder.front = chart:text\nlog = 0\n";
  }
  wintest::TestRoot root;

 private:
  ULONG_PTR token_ = 0;
};

ScanJobParam FeederJob(int dpi, int mode, CTransferCallbackEx *callback) {
  ScanJobParam job{};
  snprintf(job.devicePath, sizeof job.devicePath, "%s", "\\\\.\\Usbscan");
  const WCHAR folder[] = TEXT("C:\\Scans\\");
  std::copy(std::begin(folder), std::end(folder), job.saveFolder);
  job.multiPage = 1;
  job.source = 1;
  job.colorMode = mode;
  job.xResolution = job.yResolution = dpi;
  job.right = kA4Width;
  job.bottom = kA4Height;
  job.threshold = 127;
  job.callback = callback;
  return job;
}

// Args: dpi, colour mode, save type, pages.
void BM_ScanJob(benchmark::State &state) {
  Env env;
  const int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  const int saveType = static_cast<int>(state.range(2)), pages = static_cast<int>(state.range(3));
  env.Sheets(pages);
  long growth = 0;
  for (auto _ : state) {
    SavingCallback callback(saveType);
    callback.m_resolution = dpi;
    ScanJobParam job = FeederJob(dpi, mode, &callback);
    ResetPeakRss();
    long before = PeakRssKb();
    CScanUtility utility;
    utility.Load();
    if (!utility.StartScanThread(&job) || utility.WaitForScanThread() != WAIT_OBJECT_0) state.SkipWithError("thread");
    growth = std::max(growth, PeakRssKb() - before);
    size_t expected = saveType == SAVE_TYPE_PDF ? 1 : static_cast<size_t>(pages);
    if (callback.m_pages.size() != expected) state.SkipWithError("pages missing");
  }
  state.SetItemsProcessed(state.iterations() * pages);
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * pages), benchmark::Counter::kIsRate);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(growth) / 1024.0;
}

// The simulated driver's exports, called directly.
struct RawDriver {
  using OpenFn = int (*)(const char *, void **);
  using HandleFn = int (*)(void *);
  using SetFn = int (*)(void *, int, int, int, int, int, int, int, int, int);
  using ReadFn = int (*)(void *, unsigned char *, int, int *);
  HMODULE module = LoadLibraryW(TEXT("C:\\Scan\\TQ4K90lld.dll"));
  OpenFn open = reinterpret_cast<OpenFn>(GetProcAddress(module, "ScanDrv_Open"));
  HandleFn close = reinterpret_cast<HandleFn>(GetProcAddress(module, "ScanDrv_Close"));
  HandleFn start = reinterpret_cast<HandleFn>(GetProcAddress(module, "ScanDrv_StartScan"));
  SetFn set = reinterpret_cast<SetFn>(GetProcAddress(module, "ScanDrv_SetScanParameter"));
  ReadFn read = reinterpret_cast<ReadFn>(GetProcAddress(module, "ScanDrv_ReadScanData"));
  ~RawDriver() {
    if (module) FreeLibrary(module);
  }
};

// The same pages encoded by libtiff (LZW) or libjpeg (quality 75) directly: rendered once (args:
// dpi, mode, save type, pages, 0), or read page by page from the simulated driver's feeder job,
// line by line into one buffer, as the job gets them (last arg 1).
void BM_OwnEncoding(benchmark::State &state) {
  Env env;
  const int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  const int saveType = static_cast<int>(state.range(2)), pages = static_cast<int>(state.range(3));
  const bool fromDriver = state.range(4) != 0;
  env.Sheets(pages);
  simscan::Geometry g;
  g.xres = g.yres = dpi;
  g.mode = mode;
  g.right = kA4Width;
  g.bottom = kA4Height;
  g.threshold = 127;
  simscan::PageSource source;
  simscan::ParsePageSource("chart:text", &source, nullptr);
  std::vector<uint8_t> page = simscan::RenderPage(source, g);
  const int w = g.PixelsPerLine(), h = g.Lines(), lineBytes = g.LineBytes(), samples = mode == 2 ? 3 : 1;
  std::string path = env.root.HostPath("own");
  RawDriver driver;
  if (fromDriver && !driver.read) state.SkipWithError("driver");
  for (auto _ : state) {
    void *device = nullptr;
    if (fromDriver) {
      driver.open("\\\\.\\Usbscan", &device);
      driver.set(device, dpi, dpi, mode, 0, 0, kA4Width, kA4Height, 127, 1);
      driver.start(device);
    }
    for (int p = 0; p < pages; ++p) {
      if (fromDriver) {
        int got = 0;
        for (int y = 0; y < h; ++y) driver.read(device, &page[static_cast<size_t>(y) * lineBytes], lineBytes, &got);
      }
      if (saveType == SAVE_TYPE_TIFF)
        ownenc::Tiff(path, w, h, samples, 8, [&](int y) { return static_cast<const void *>(&page[static_cast<size_t>(y) * lineBytes]); });
      else
        ownenc::Jpeg(path, w, h, [&](int y, JSAMPLE *rgb) {
          const uint8_t *src = &page[static_cast<size_t>(y) * lineBytes];
          for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) rgb[3 * x + k] = samples == 3 ? src[3 * x + k] : src[x];
        });
    }
    if (fromDriver) driver.close(device);
  }
  state.SetItemsProcessed(state.iterations() * pages);
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * pages), benchmark::Counter::kIsRate);
}

// dpi, mode (1 gray, 2 colour), save type (0 TIFF, 1 JPEG, 2 PDF), pages.
#define JOBS(pages)                                                                                          \
  ->Args({300, 1, 0, pages})->Args({300, 1, 1, pages})->Args({300, 1, 2, pages})->Args({600, 2, 0, pages}) \
      ->Args({600, 2, 1, pages})->Args({600, 2, 2, pages})
BENCHMARK(BM_ScanJob) JOBS(20) JOBS(5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OwnEncoding)
    ->ArgsProduct({{300}, {1}, {0, 1}, {20}, {0, 1}})
    ->ArgsProduct({{600}, {2}, {0, 1}, {20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
