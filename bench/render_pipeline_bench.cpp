// Rendering DLL page pipeline on a pre-drawn A4 600 dpi page, beside JBIG-KIT encoding alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "page_pipeline.h"
#include "raster.h"

namespace {

BOOL WINAPI CountingWritePrinter(HANDLE, LPVOID, DWORD length, LPDWORD written) {
  *written = length;
  return TRUE;
}

// Text-like: short dark strokes in lines on white; photo-like: smooth gray with noise.
std::vector<BYTE> DrawPage(LONG w, LONG h, bool photo) {
  std::vector<BYTE> page(size_t(w) * h, 255);
  std::mt19937 rng(11);
  if (photo) {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x)
        page[size_t(y) * w + x] = BYTE(std::min(255, std::max(0, int((x + y) * 255 / (w + h)) + int(rng() % 21) - 10)));
    return page;
  }
  for (LONG line = 300; line + 60 < h - 300; line += 100)
    for (LONG x = 300; x < w - 300;) {
      LONG glyph = 20 + LONG(rng() % 30);
      for (LONG y = line; y < line + 50; ++y)
        for (LONG gx = x; gx < x + glyph; gx += 1 + LONG(rng() % 3)) page[size_t(y) * w + gx] = rng() % 4 ? 0 : 255;
      x += glyph + 12 + LONG(rng() % 40 == 0 ? 60 : 0);
    }
  return page;
}

std::unique_ptr<PageJob> MakeJob(bool landscape) {
  DRVDEVMODE dm;
  DefaultDrvDevmode(&dm);
  if (landscape) dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  auto job = std::make_unique<PageJob>();
  if (!InitSettingsFromDevmode(dm, &job->s) || !AllocatePageBuffers(job.get())) return nullptr;
  job->out = ZjPrinter{reinterpret_cast<HANDLE>(1), CountingWritePrinter, nullptr};
  job->jobFlags = kJobHeaderWritten;
  return job;
}

void Pipeline(benchmark::State &state, bool photo, bool landscape) {
  auto job = MakeJob(landscape);
  if (!job) {
    state.SkipWithError("no job");
    return;
  }
  std::vector<BYTE> drawn = DrawPage(job->s.surfaceWidth, job->s.surfaceHeight, photo);
  for (auto _ : state) {
    std::memcpy(job->pageBitmap, drawn.data(), drawn.size());
    if (!EndPageWorker(job.get()) || !SendPageWorker(job.get())) state.SkipWithError("page failed");
  }
  state.SetItemsProcessed(state.iterations());
  FreePageBuffers(job.get());
}

void JbigOnly(benchmark::State &state, bool photo) {
  const LONG w = 4736, h = 6784;
  std::vector<BYTE> drawn = DrawPage(w, h, photo), bits(size_t(w) * h / 8, 0), out;
  ScreenPage(drawn.data(), w, h, bits.data(), 600);
  for (auto _ : state) {
    if (!EncodeJbig(w, h, bits.data(), &out)) state.SkipWithError("encoder failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void Screening(benchmark::State &state) {
  const LONG w = 4736, h = 6784;
  std::vector<BYTE> drawn = DrawPage(w, h, false), bits(size_t(w) * h / 8);
  for (auto _ : state) {
    std::memset(bits.data(), 0, bits.size());
    ScreenPage(drawn.data(), w, h, bits.data(), 600);
    benchmark::DoNotOptimize(bits.data());
  }
}

void Rotation(benchmark::State &state) {
  const LONG w = 6784, h = 4736;
  std::vector<BYTE> page = DrawPage(w, h, false);
  for (auto _ : state) {
    if (!RotatePage90(page.data(), w, h, FALSE) || !RotatePage90(page.data(), h, w, TRUE)) state.SkipWithError("turn");
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

void MemcpyPass(benchmark::State &state) {
  std::vector<BYTE> a(size_t(4736) * 6784, 255), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
}

}  // namespace

BENCHMARK_CAPTURE(Pipeline, text_portrait, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pipeline, text_landscape, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pipeline, photo_portrait, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pipeline, photo_landscape, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JbigOnly, text, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JbigOnly, photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK(Screening)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotation)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyPass)->Unit(benchmark::kMillisecond);
