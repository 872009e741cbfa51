// The print client on a 10-page text PDF to a file port, beside the serial floor it cannot beat:
// Poppler's gray rasterisation of the same pages at the same resolution and JBIG-KIT's encoding of
// the screened pages. And the rendering DLL's own allocations for a 1-page and a 50-page job.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <unordered_map>

#include "demo_setup.h"
#include "documents.h"
#include "layout.h"
#include "page_pipeline.h"
#include "pdf_writer.h"
#include "print_session.h"
#include "raster.h"
#include "winspool.h"
#include "wintest/test_root.h"

namespace {

using namespace printclient;

// Allocations whose caller is code of the rendering DLL: operator new seen from the DLL binds to
// this program's definitions below.
struct DllAllocations {
  std::mutex lock;
  std::unordered_map<void *, size_t> live;
  std::atomic<bool> counting{false};
  size_t count = 0, liveBytes = 0, peakBytes = 0;
};
// Zero-initialised before any constructor runs, so allocations before it is built are not counted.
DllAllocations g_dll;
DllAllocations &Dll() { return g_dll; }
thread_local bool t_inHook = false;

bool FromRenderingDll(void *caller) {
  Dl_info info;
  if (!dladdr(caller, &info) || !info.dli_fname) return false;
  const size_t n = std::strlen(info.dli_fname);
  return n >= 13 && !std::strcmp(info.dli_fname + n - 13, "zvr7T30DR.dll");
}

void *Allocate(size_t size, void *caller, bool nothrow) {
  void *p = std::malloc(size ? size : 1);
  if (!p) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  DllAllocations &d = Dll();
  if (d.counting.load(std::memory_order_relaxed) && !t_inHook) {
    t_inHook = true;
    if (FromRenderingDll(caller)) {
      std::lock_guard<std::mutex> g(d.lock);
      d.live[p] = size;
      ++d.count;
      d.liveBytes += size;
      if (d.liveBytes > d.peakBytes) d.peakBytes = d.liveBytes;
    }
    t_inHook = false;
  }
  return p;
}

void Release(void *p) {
  if (!p) return;
  DllAllocations &d = Dll();
  if (d.counting.load(std::memory_order_relaxed) && !t_inHook) {
    t_inHook = true;
    {
      std::lock_guard<std::mutex> g(d.lock);
      auto it = d.live.find(p);
      if (it != d.live.end()) {
        d.liveBytes -= it->second;
        d.live.erase(it);
      }
    }
    t_inHook = false;
  }
  std::free(p);
}

}  // namespace

void *operator new(size_t size) { return Allocate(size, __builtin_return_address(0), false); }
void *operator new[](size_t size) { return Allocate(size, __builtin_return_address(0), false); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return Allocate(size, __builtin_return_address(0), true); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return Allocate(size, __builtin_return_address(0), true);
}
void operator delete(void *p) noexcept { Release(p); }
void operator delete[](void *p) noexcept { Release(p); }
void operator delete(void *p, size_t) noexcept { Release(p); }
void operator delete[](void *p, size_t) noexcept { Release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { Release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { Release(p); }

namespace {

// One machine root for the whole run, with a printer on a file port.
struct Machine {
  wintest::TestRoot root;
  std::string pdf;
  bool ok = false;
  Machine() {
    std::filesystem::create_directories(root.HostPath("Jobs"));
    PrinterSetup setup;
    setup.driverFiles = wintest::BuildPath("stage/driver");
    setup.printerName = "Bench";
    setup.port = "file:C:\\Jobs\\bench.prn";
    const std::string error = InstallPrinter(setup);
    if (!error.empty()) std::fprintf(stderr, "bench printer: %s\n", error.c_str());
    pdf = root.HostPath("text10.pdf");
    ok = error.empty() && WriteFile(pdf, MakePdf(TextPages(10)));
  }
};
Machine &TheMachine() {
  static Machine m;
  return m;
}

// The ten pages and the printer's geometry they are rasterised for.
std::unique_ptr<Document> BenchDocument(DeviceGeometry *g) {
  Machine &m = TheMachine();
  HDC dc = m.ok ? CreateDCW(TEXT("WINSPOOL"), TEXT("Bench"), nullptr, nullptr) : nullptr;
  if (!dc) return nullptr;
  *g = ReadGeometry(dc);
  DeleteDC(dc);
  return g->dpiX > 0 ? OpenDocument(m.pdf, nullptr) : nullptr;
}

void PrintClientTextPdf(benchmark::State &state) {
  Machine &m = TheMachine();
  std::string error;
  auto doc = m.ok ? OpenDocument(m.pdf, &error) : nullptr;
  FILE *quiet = std::fopen("/dev/null", "w");
  if (!doc || !quiet) return state.SkipWithError("no printer or document");
  PrintOptions o;
  o.printer = "Bench";
  o.files = {m.pdf};
  for (auto _ : state)
    if (PrintDocument(o, doc.get(), quiet, &error) != kExitOk) state.SkipWithError(error.c_str());
  std::fclose(quiet);
  state.SetItemsProcessed(state.iterations() * 10);
}

// Poppler alone: the ten pages in gray at the resolution the client rasterises them at.
void PopplerGray(benchmark::State &state) {
  DeviceGeometry g;
  auto doc = BenchDocument(&g);
  if (!doc) return state.SkipWithError("no printer or document");
  std::string error;
  for (auto _ : state)
    for (int i = 0; i < 10; ++i) {
      const Placement p = PlacePage(g, doc->PageSize(i), doc->PageFit(i));
      Raster r;
      if (!doc->Render(i, p.rasterDpiX, p.rasterDpiY, &r, &error)) state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(r.data);
    }
  state.SetItemsProcessed(state.iterations() * 10);
}

// JBIG-KIT alone on the same pages as the device gets them: placed on the sheet and screened.
void JbigScreenedPages(benchmark::State &state) {
  DeviceGeometry g;
  auto doc = BenchDocument(&g);
  if (!doc) return state.SkipWithError("no printer or document");
  const LONG w = (g.printableW + 31) / 32 * 32, h = (g.printableH + 31) / 32 * 32;
  std::vector<std::vector<BYTE>> screened;
  for (int i = 0; i < 10; ++i) {
    const Placement p = PlacePage(g, doc->PageSize(i), doc->PageFit(i));
    Raster r;
    std::string error;
    if (!doc->Render(i, p.rasterDpiX, p.rasterDpiY, &r, &error)) return state.SkipWithError(error.c_str());
    std::vector<BYTE> sheet(size_t(w) * h, 255), bits(size_t(w) * h / 8, 0);
    for (int y = 0; y < r.height && p.y + y < h; ++y)
      std::memcpy(&sheet[size_t(p.y + y) * w + p.x], r.data + size_t(y) * r.stride, size_t(std::min<LONG>(r.width, w - p.x)));
    ScreenPage(sheet.data(), w, h, bits.data(), 600);
    screened.push_back(std::move(bits));
  }
  std::vector<BYTE> out;
  for (auto _ : state)
    for (const auto &bits : screened) {
      if (!EncodeJbig(DWORD(w), DWORD(h), bits.data(), &out)) state.SkipWithError("encoder failed");
      benchmark::DoNotOptimize(out.data());
    }
  state.SetItemsProcessed(state.iterations() * 10);
}

// A job of |pages| pages drawn straight on the printer DC (a gray block per page); the counters
// are the DLL's own allocations during the whole job, DC creation to deletion.
void DllAllocationsPerJob(benchmark::State &state) {
  Machine &m = TheMachine();
  if (!m.ok) return state.SkipWithError("no printer");
  const int pages = int(state.range(0));
  std::vector<BYTE> block(64 * 64, 96);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } dib{};
  dib.h = {sizeof(BITMAPINFOHEADER), 64, -64, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
  for (int i = 0; i < 256; ++i) dib.c[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  DllAllocations &d = Dll();
  size_t count = 0, peak = 0, left = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> g(d.lock);
      d.count = d.liveBytes = d.peakBytes = 0;
      d.live.clear();
    }
    d.counting = true;
    HDC dc = CreateDCW(TEXT("WINSPOOL"), TEXT("Bench"), nullptr, nullptr);
    DOCINFOW info{sizeof info, TEXT("allocations"), nullptr, nullptr, 0};
    bool ok = dc && StartDocW(dc, &info) > 0;
    for (int p = 0; ok && p < pages; ++p)
      ok = StartPage(dc) > 0 &&
           StretchDIBits(dc, 600, 600, 1200, 1200, 0, 0, 64, 64, block.data(), reinterpret_cast<BITMAPINFO *>(&dib),
                         DIB_RGB_COLORS, SRCCOPY) > 0 &&
           EndPage(dc) > 0;
    ok = ok && EndDoc(dc) > 0;
    if (dc) DeleteDC(dc);
    d.counting = false;
    if (!ok) return state.SkipWithError("job failed");
    std::lock_guard<std::mutex> g(d.lock);
    count = d.count, peak = d.peakBytes, left = d.liveBytes;
  }
  state.counters["allocs"] = double(count);
  state.counters["allocs_per_page"] = double(count) / pages;
  state.counters["peak_live_MiB"] = double(peak) / (1 << 20);
  state.counters["left_after_job_bytes"] = double(left);
}

}  // namespace

BENCHMARK(PrintClientTextPdf)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PopplerGray)->Unit(benchmark::kMillisecond);
BENCHMARK(JbigScreenedPages)->Unit(benchmark::kMillisecond);
BENCHMARK(DllAllocationsPerJob)->Arg(1)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
