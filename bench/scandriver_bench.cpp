// The simulated scanner driver's read rate for an A4 page (gray and colour, 300 and 600 dpi),
// beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

using OpenFn = int (*)(const char *, void **);
using HandleFn = int (*)(void *);
using SetFn = int (*)(void *, int, int, int, int, int, int, int, int, int);
using ReadFn = int (*)(void *, unsigned char *, int, int *);

struct Driver {
  wintest::TestRoot root;
  HMODULE module = nullptr;
  OpenFn open = nullptr;
  HandleFn close = nullptr, start = nullptr;
  SetFn set = nullptr;
  ReadFn read = nullptr;
  Driver() {
    std::filesystem::copy_file(wintest::BuildPath("stage/twain/TQ4K90lld.dll"), root.HostPath("lld.dll"));
    module = LoadLibraryW(u"C:\\lld.dll");
    if (!module) return;
    open = reinterpret_cast<OpenFn>(GetProcAddress(module, "ScanDrv_Open"));
    close = reinterpret_cast<HandleFn>(GetProcAddress(module, "ScanDrv_Close"));
    start = reinterpret_cast<HandleFn>(GetProcAddress(module, "ScanDrv_StartScan"));
    set = reinterpret_cast<SetFn>(GetProcAddress(module, "ScanDrv_SetScanParameter"));
    read = reinterpret_cast<ReadFn>(GetProcAddress(module, "ScanDrv_ReadScanData"));
  }
};

constexpr int kA4Width = 9921, kA4Length = 14031;  // 1/1200 inch

void BM_DriverPage(benchmark::State &state) {
  static Driver driver;
  if (!driver.read) {
    state.SkipWithError("driver not loaded");
    return;
  }
  const int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  void *h = nullptr;
  driver.open("\\\\.\\Usbscan", &h);
  const int width = kA4Width * dpi / 1200, lines = kA4Length * dpi / 1200;
  const int row = mode == 1 ? width : 3 * width;
  std::vector<unsigned char> page(static_cast<size_t>(row) * lines);
  for (auto _ : state) {
    driver.set(h, dpi, dpi, mode, 0, 0, kA4Width, kA4Length, 128, 0);
    driver.start(h);
    int got = 0;
    for (int j = 0; j < lines; ++j) driver.read(h, page.data() + static_cast<size_t>(j) * row, row, &got);
    benchmark::DoNotOptimize(page.data());
  }
  driver.close(h);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_MemcpyPage(benchmark::State &state) {
  const int dpi = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  const size_t bytes = static_cast<size_t>(kA4Width * dpi / 1200) * (mode == 1 ? 1 : 3) * (kA4Length * dpi / 1200);
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_DriverPage)->Args({300, 1})->Args({300, 2})->Args({600, 1})->Args({600, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPage)->Args({300, 1})->Args({300, 2})->Args({600, 1})->Args({600, 2})->Unit(benchmark::kMillisecond);

}  // namespace
