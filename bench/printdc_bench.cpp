// A page through a printer DC of the installed driver (A4, 600 dpi, to a file port): a full-page
// gray image drawn by StretchDIBits, beside the same drawing on a memory DC's 8-bit page, so the
// cost of recording and playing the page through the driver's hooks shows next to GDI's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "driver_install.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

namespace fs = std::filesystem;

LPCWSTR C(const char16_t *s) { return reinterpret_cast<LPCWSTR>(s); }

// The driver and a printer on FILE: in a fresh machine root; false when the DLLs are not built.
bool InstallPrinter(wintest::TestRoot &root) {
  std::error_code ec;
  fs::create_directories(root.HostPath("Output"), ec);
  return e2e::InstallDriver(root) && e2e::AddDriverPrinter(u"Laser", u"FILE:");
}

// A photo-like 8-bit gray image of the page's size with its gray colour table.
struct GrayImage {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  std::vector<BYTE> bits;
  GrayImage(int w, int h) {
    info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const int stride = (w + 3) & ~3;
    bits.assign(size_t(stride) * h, 255);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits[size_t(y) * stride + x] = BYTE(std::clamp(int((x + y) * 255 / (w + h)) + int(rng() % 21) - 10, 0, 255));
  }
  void Draw(HDC dc, int w, int h) const {
    StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bits.data(), reinterpret_cast<const BITMAPINFO *>(&info), DIB_RGB_COLORS,
                  SRCCOPY);
  }
};

void BM_PrinterDcPage(benchmark::State &state) {
  wintest::TestRoot root;
  if (!InstallPrinter(root)) {
    state.SkipWithError("driver not built");
    return;
  }
  HDC dc = CreateDCW(C(u"WINSPOOL"), C(u"Laser"), nullptr, nullptr);
  if (!dc) {
    state.SkipWithError("no printer DC");
    return;
  }
  const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  GrayImage image(w, h);
  DOCINFOW doc{sizeof(DOCINFOW), C(u"Bench"), C(u"C:\\Output\\bench.prn"), nullptr, 0};
  for (auto _ : state) {
    if (StartDocW(dc, &doc) <= 0 || StartPage(dc) <= 0) state.SkipWithError("job failed");
    image.Draw(dc, w, h);
    if (EndPage(dc) <= 0 || EndDoc(dc) <= 0) state.SkipWithError("page failed");
  }
  DeleteDC(dc);
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrinterDcPage)->Unit(benchmark::kMillisecond);

// The same image drawn on a memory DC's 8-bit gray page of the printer's page size.
void BM_GrayPageOnMemoryDc(benchmark::State &state) {
  wintest::TestRoot root;
  const int w = 4864, h = 6336;
  GrayImage image(w, h);
  void *bits = nullptr;
  HBITMAP page = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(&image.info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, page);
  for (auto _ : state) image.Draw(dc, w, h);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(page);
}
BENCHMARK(BM_GrayPageOnMemoryDc)->Unit(benchmark::kMillisecond);

}  // namespace
