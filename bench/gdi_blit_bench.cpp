// Cost of blits over a 600-dpi letter page (5100 x 6600) of 8-bit gray pixels: a plain copy,
// a pattern-and-source operation through the generic ROP3 path, a stretch and a solid fill.
#include <benchmark/benchmark.h>

#include <vector>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

constexpr int kWidth = 5100, kHeight = 6600;

struct GrayPage {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  void *bits = nullptr;
  GrayPage() {
    std::vector<uint8_t> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto *bmi = reinterpret_cast<BITMAPINFO *>(storage.data());
    bmi->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) bmi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    auto *p = static_cast<uint8_t *>(bits);
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) p[i] = static_cast<uint8_t>(i * 7);
  }
  ~GrayPage() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

void SetBytes(benchmark::State &state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_PageSrcCopy(benchmark::State &state) {
  wintest::TestRoot root;
  GrayPage source, dest;
  for (auto _ : state) benchmark::DoNotOptimize(BitBlt(dest.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY));
  SetBytes(state);
}
BENCHMARK(BM_PageSrcCopy)->Unit(benchmark::kMillisecond);

// PSDPxax (0xB8): the pattern picks between source and destination, a typical masked fill.
void BM_PageGenericRop(benchmark::State &state) {
  wintest::TestRoot root;
  GrayPage source, dest;
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0x80, 0x80, 0x80));
  SelectObject(dest.dc, hatch);
  for (auto _ : state) benchmark::DoNotOptimize(BitBlt(dest.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, 0x00B8074A));
  SelectObject(dest.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
  SetBytes(state);
}
BENCHMARK(BM_PageGenericRop)->Unit(benchmark::kMillisecond);

void BM_PageSolidFill(benchmark::State &state) {
  wintest::TestRoot root;
  GrayPage dest;
  HBRUSH gray = CreateSolidBrush(RGB(0x40, 0x40, 0x40));
  SelectObject(dest.dc, gray);
  for (auto _ : state) benchmark::DoNotOptimize(PatBlt(dest.dc, 0, 0, kWidth, kHeight, PATCOPY));
  SelectObject(dest.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(gray);
  SetBytes(state);
}
BENCHMARK(BM_PageSolidFill)->Unit(benchmark::kMillisecond);

void BM_PageStretchHalf(benchmark::State &state) {
  wintest::TestRoot root;
  GrayPage source, dest;
  SetStretchBltMode(dest.dc, COLORONCOLOR);
  for (auto _ : state)
    benchmark::DoNotOptimize(StretchBlt(dest.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, kWidth / 2, kHeight / 2, SRCCOPY));
  SetBytes(state);
}
BENCHMARK(BM_PageStretchHalf)->Unit(benchmark::kMillisecond);

}  // namespace
