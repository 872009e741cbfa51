// A page of A4 from the simulated scanner through the mapped page store, the rotation and the
// native DIB, beside a plain memcpy of the same bytes in the same run.
//
// BM_ScanPage reports, besides its time per page:
//   driver_ms        what reading the same page from the simulated driver alone takes (measured
//                    in the same iteration, outside the timed part), the driver's own share
//   ours_MBps        page bytes / (page time - driver time): the data source's own rate
//   memcpy_MBps      a memcpy of the page's bytes between two buffers already in memory
//   ours_vs_memcpy   ours_MBps / memcpy_MBps (the aim is at least 0.33)
// With drawn:0 the driver serves the rows it drew for the first page again (a pre-generated
// page: only its row copies count); with drawn:1 it draws every page afresh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "dsassistor.h"
#include "lld.h"
#include "scanfields.h"
#include "wintest/test_root.h"

namespace {

// A4 in 1/1200 inch.
constexpr int kA4Width = 9921, kA4Height = 14031;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

class BenchDialog : public CScanDialogFields {
 public:
  int GetImageWidth() override { return width; }
  int GetImageHeight() override { return height; }
  int GetColourMode() override { return mode; }
  int GetRotation() override { return rotation; }
  int GetResolutionIndex() override { return 2; }
  HWND GetProgressWindow() override { return nullptr; }
  void ShowErrorString(UINT) override {}
  void ShowErrorText(LPCWSTR) override {}
  int width = 0, height = 0, mode = 1, rotation = 0;
};

// The data source's folder with the driver and the image-effect library in place.
struct ScanMachine {
  wintest::TestRoot root;
  explicit ScanMachine(bool drawEveryPage = false) {
    namespace fs = std::filesystem;
    fs::create_directories(root.HostPath("Windows/twain_64/R7T30"));
    std::ofstream(root.HostPath("Windows/zvr7T30Twa.ini"), std::ios::binary) << "[TWAIN]\r\nFile Prefix=zvr7\r\n";
    std::ofstream(root.dir() + "/simscanner.conf", std::ios::binary)
        << "flatbed = chart:text\nlog = 0\ncache.rows = " << (drawEveryPage ? 0 : 1) << "\n";
    for (auto [from, to] : {std::pair{"stage/twain/TQ4K90lld.dll", "zvr7lld.dll"},
                            std::pair{"stage/twain/TQ4K90Pixtune.dll", "zvr7Pixtune.dll"}}) {
      std::error_code ec;
      fs::copy_file(wintest::BuildPath(from), root.HostPath(std::string("Windows/twain_64/R7T30/") + to),
                    fs::copy_options::overwrite_existing, ec);
    }
    SetDsModulePath(TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7T30Twain.ds"));
  }
};

// Opens the scanner and starts a page of A4; the page's size in pixels, or false.
bool StartPage(int dpi, int mode, int *width, int *height) {
  return g_LLD.DevMon_Open("\\\\.\\Usbscan") == 0 &&
         g_LLD.DevMon_SetScanParameter(dpi, dpi, mode, 0, 0, kA4Width, kA4Height, 128, 0) == 0 &&
         g_LLD.DevMon_GetScanParameter(width, height) == 0 && g_LLD.DevMon_StartScan() == 0;
}

// The page read from the driver alone, row by row into one buffer; false when a call failed.
bool ReadDriverPage(int dpi, int mode, std::vector<char> *row, int64_t *bytes) {
  int width = 0, height = 0;
  bool ok = StartPage(dpi, mode, &width, &height);
  row->resize(static_cast<size_t>(width) * (mode == 2 ? 3 : 1));
  for (int y = 0; ok && y < height; ++y) {
    int got = 0;
    ok = g_LLD.DevMon_ReadScanData(row->data(), static_cast<int>(row->size()), &got) == 0;
  }
  benchmark::DoNotOptimize(row->data());
  g_LLD.DevMon_Close();
  *bytes = static_cast<int64_t>(row->size()) * height;
  return ok;
}

// Args: dpi, colour mode (1 gray, 2 colour), rotation setting (0 none, 2 by 90 degrees), drawn.
void BM_ScanPage(benchmark::State &state) {
  ScanMachine machine(state.range(3) != 0);
  if (g_LLD.Init() != 1) {
    state.SkipWithError("no simulated driver");
    return;
  }
  int dpi = static_cast<int>(state.range(0));
  BenchDialog dialog;
  dialog.mode = static_cast<int>(state.range(1));
  dialog.rotation = static_cast<int>(state.range(2));
  SetScanDialogFields(&dialog);
  CDsAssistor assistor;
  int64_t bytes = 0;
  double pageSeconds = 0, driverSeconds = 0, memcpySeconds = 0;
  std::vector<char> from, to, row;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (!StartPage(dpi, dialog.mode, &dialog.width, &dialog.height)) {
      state.SkipWithError("scan did not start");
      break;
    }
    if (assistor.ScanToImageBuf_mapfile(&dialog, dialog.width, dialog.height, dialog.mode, dpi) != 0) {
      state.SkipWithError(dialog.rotation ? "page not read or not turned (image-effect library?)" : "page not read");
      break;
    }
    CImage &page = assistor.GetPageImage();
    HGLOBAL dib = reinterpret_cast<HGLOBAL>(
        assistor.MakeNativeDIB(page.GetWidth(), page.GetHeight(), dialog.mode, TEXT("")));
    benchmark::DoNotOptimize(dib);
    if (dib) GlobalFree(dib);
    g_LLD.DevMon_Close();
    pageSeconds += Seconds(start);
    const int64_t pageBytes = static_cast<int64_t>(dialog.width) * dialog.height * (dialog.mode == 2 ? 3 : 1);
    bytes += pageBytes;

    state.PauseTiming();
    int64_t driverBytes = 0;
    start = Clock::now();
    if (!ReadDriverPage(dpi, dialog.mode, &row, &driverBytes)) {
      state.SkipWithError("driver page not read");
      break;
    }
    driverSeconds += Seconds(start);
    if (from.size() != static_cast<size_t>(pageBytes)) {
      from.assign(static_cast<size_t>(pageBytes), 1);
      to.assign(static_cast<size_t>(pageBytes), 2);
    }
    start = Clock::now();
    memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
    memcpySeconds += Seconds(start);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
  if (state.iterations() > 0 && pageSeconds > driverSeconds && memcpySeconds > 0) {
    double mb = static_cast<double>(bytes) / 1e6;
    double ours = mb / (pageSeconds - driverSeconds), copy = mb / memcpySeconds;
    state.counters["driver_ms"] = driverSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = ours;
    state.counters["memcpy_MBps"] = copy;
    state.counters["ours_vs_memcpy"] = ours / copy;
  }
  SetScanDialogFields(nullptr);
  g_LLD.Uninit();
}
BENCHMARK(BM_ScanPage)
    ->ArgNames({"dpi", "mode", "rotation", "drawn"})
    ->Args({300, 1, 0, 0})
    ->Args({300, 2, 0, 0})
    ->Args({600, 1, 0, 0})
    ->Args({600, 2, 0, 0})
    ->Args({300, 2, 2, 0})
    ->Args({600, 1, 2, 0})
    ->Args({300, 1, 0, 1})
    ->Args({300, 2, 0, 1})
    ->Args({600, 1, 0, 1})
    ->Args({600, 2, 0, 1})
    ->Unit(benchmark::kMillisecond);

// The simulated driver alone: the page read row by row through the binding into one buffer.
void BM_DriverPage(benchmark::State &state) {
  ScanMachine machine(state.range(2) != 0);
  if (g_LLD.Init() != 1) {
    state.SkipWithError("no simulated driver");
    return;
  }
  int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  int64_t bytes = 0;
  std::vector<char> row;
  for (auto _ : state) {
    int64_t page = 0;
    if (!ReadDriverPage(dpi, mode, &row, &page)) {
      state.SkipWithError("driver page not read");
      break;
    }
    bytes += page;
  }
  state.SetBytesProcessed(bytes);
  g_LLD.Uninit();
}
BENCHMARK(BM_DriverPage)
    ->ArgNames({"dpi", "mode", "drawn"})
    ->Args({300, 1, 0})
    ->Args({300, 2, 0})
    ->Args({600, 1, 0})
    ->Args({600, 2, 0})
    ->Args({300, 1, 1})
    ->Args({600, 2, 1})
    ->Unit(benchmark::kMillisecond);

// The system's own part without any driver: rows copied into the mapped store window by window,
// the turn and the native DIB.
void BM_StorePage(benchmark::State &state) {
  ScanMachine machine;
  int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  int angle = static_cast<int>(state.range(2));
  int width = kA4Width * dpi / 1200, height = kA4Height * dpi / 1200;
  int bits = mode == 2 ? 24 : 8;
  CDsAssistor assistor;
  CImage &page = assistor.GetPageImage();
  std::vector<BYTE> row(static_cast<size_t>(width) * bits / 8, 0x80);
  int64_t bytes = 0;
  for (auto _ : state) {
    if (!page.CreateMapped(bits / 8, 8, width, height, dpi, dpi)) {
      state.SkipWithError("no store");
      break;
    }
    const uint64_t perWindow = std::max<uint64_t>(1, 262144 / row.size());
    for (int first = 0; first < height; first += static_cast<int>(perWindow)) {
      int n = static_cast<int>(std::min<uint64_t>(perWindow, height - first));
      BYTE *p = nullptr;
      LPVOID view = page.MapView(static_cast<DWORD>(first * row.size()), static_cast<DWORD>(n * row.size()), &p);
      for (int i = 0; i < n; ++i) memcpy(p + i * row.size(), row.data(), row.size());
      page.UnmapView(view);
    }
    if (angle && !assistor.RotatePage(page.GetMappedStore(), bits, width, height, angle)) {
      state.SkipWithError("not turned (image-effect library?)");
      break;
    }
    HGLOBAL dib = reinterpret_cast<HGLOBAL>(assistor.MakeNativeDIB(angle ? height : width, angle ? width : height, mode,
                                                                   TEXT("")));
    if (dib) GlobalFree(dib);
    bytes += static_cast<int64_t>(row.size()) * height;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_StorePage)
    ->ArgNames({"dpi", "mode", "angle"})
    ->Args({300, 1, 0})
    ->Args({300, 2, 0})
    ->Args({600, 1, 0})
    ->Args({600, 2, 0})
    ->Args({300, 2, 90})
    ->Unit(benchmark::kMillisecond);

// What the system asks of the host for every page, without any of its own work: a fresh
// temporary file of the page's size mapped and written once, read back once and deleted, and
// fresh DIB memory written once. The floor under BM_StorePage.
void BM_FreshMemoryFloor(benchmark::State &state) {
  ScanMachine machine;
  int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  size_t size = static_cast<size_t>(kA4Width * dpi / 1200) * (kA4Height * dpi / 1200) * (mode == 2 ? 3 : 1);
  std::vector<BYTE> source(size, 0x80), sink(262144);
  int64_t bytes = 0;
  for (auto _ : state) {
    Data_MapFile store;
    if (store.MapFile_Create(size, TEXT("")) != 0) {
      state.SkipWithError("no store");
      break;
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t at = 0; at < size; at += 262144) {
        DWORD n = static_cast<DWORD>(std::min<size_t>(262144, size - at));
        BYTE *p = nullptr;
        LPVOID view = store.GetDataHandle(static_cast<DWORD>(at), n, &p);
        if (pass == 0)
          memcpy(p, source.data() + at, n);
        else
          memcpy(sink.data(), p, n);
        store.UnmapView(view);
      }
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    memcpy(GlobalLock(h), source.data(), size);
    GlobalUnlock(h);
    GlobalFree(h);
    store.Close();
    bytes += static_cast<int64_t>(size);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FreshMemoryFloor)
    ->ArgNames({"dpi", "mode"})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Args({600, 1})
    ->Args({600, 2})
    ->Unit(benchmark::kMillisecond);

// The same floor with the store filled by WriteFile, window by window, instead of through mapped
// views (read back through views as before): what a store filled by file writes would cost.
void BM_FreshMemoryFloorWritten(benchmark::State &state) {
  ScanMachine machine;
  int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  size_t size = static_cast<size_t>(kA4Width * dpi / 1200) * (kA4Height * dpi / 1200) * (mode == 2 ? 3 : 1);
  std::vector<BYTE> source(size, 0x80), sink(262144);
  int64_t bytes = 0;
  for (auto _ : state) {
    WCHAR name[MAX_PATH];
    if (Data_MapFile::MakeTempFileName(name) != 0) {
      state.SkipWithError("no temporary file");
      break;
    }
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE mapping = file == INVALID_HANDLE_VALUE
                         ? nullptr
                         : CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), nullptr);
    if (!mapping) {
      state.SkipWithError("no store");
      break;
    }
    for (size_t at = 0; at < size; at += 262144) {
      DWORD n = static_cast<DWORD>(std::min<size_t>(262144, size - at)), written = 0;
      WriteFile(file, source.data() + at, n, &written, nullptr);
    }
    for (size_t at = 0; at < size; at += 262144) {
      DWORD n = static_cast<DWORD>(std::min<size_t>(262144, size - at));
      DWORD base = static_cast<DWORD>(at / 65536 * 65536);
      auto *view = static_cast<BYTE *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, base, at + n - base));
      memcpy(sink.data(), view + (at - base), n);
      UnmapViewOfFile(view);
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    memcpy(GlobalLock(h), source.data(), size);
    GlobalUnlock(h);
    GlobalFree(h);
    CloseHandle(mapping);
    CloseHandle(file);
    DeleteFileW(name);
    bytes += static_cast<int64_t>(size);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FreshMemoryFloorWritten)
    ->ArgNames({"dpi", "mode"})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Args({600, 1})
    ->Args({600, 2})
    ->Unit(benchmark::kMillisecond);

// The same page's bytes copied once from one buffer into another.
void BM_MemcpyPage(benchmark::State &state) {
  int dpi = static_cast<int>(state.range(0));
  size_t bytes = static_cast<size_t>(static_cast<int64_t>(kA4Width) * dpi / 1200) * (kA4Height * dpi / 1200) *
                 (state.range(1) == 2 ? 3 : 1);
  std::vector<char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyPage)
    ->ArgNames({"dpi", "mode"})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Args({600, 1})
    ->Args({600, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
