// N-up composition and watermark blending at the driver's page workers, A4 at 600 dpi, beside one
// sheet's screening plus JBIG encoding in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "page_pipeline.h"
#include "raster.h"
#include "watermark.h"
#include "wintest/test_root.h"

namespace {

BOOL WINAPI CountingWritePrinter(HANDLE, LPVOID, DWORD length, LPDWORD written) {
  *written = length;
  return TRUE;
}

// Lines of short dark strokes on white.
void DrawText(BYTE *page, LONG stride, LONG w, LONG h) {
  std::mt19937 rng(7);
  for (LONG line = 100; line + 60 < h - 100; line += 100)
    for (LONG x = 100; x + 50 < w - 100;) {
      LONG glyph = 20 + LONG(rng() % 30);
      for (LONG y = line; y < line + 50; ++y)
        for (LONG gx = x; gx < x + glyph; gx += 1 + LONG(rng() % 3)) page[size_t(y) * stride + gx] = rng() % 4 ? 0 : 255;
      x += glyph + 12;
    }
}

std::unique_ptr<PageJob> MakeJob(const std::function<void(DRVDEVMODE &)> &set) {
  DRVDEVMODE dm;
  DefaultDrvDevmode(&dm);
  set(dm);
  ValidateDevmodePriv(&dm.dmPublic);
  auto job = std::make_unique<PageJob>();
  if (!InitSettingsFromDevmode(dm, &job->s) || !AllocatePageBuffers(job.get())) return nullptr;
  job->out = ZjPrinter{reinterpret_cast<HANDLE>(1), CountingWritePrinter, nullptr};
  job->jobFlags = kJobHeaderWritten;
  return job;
}

// One full sheet: every page collected into the N-up file and the sheet composed.
void Compose(benchmark::State &state) {
  wintest::TestRoot root;
  const int up = int(state.range(0));
  auto job = MakeJob([&](DRVDEVMODE &dm) {
    dm.dmPrivate.MultipleUp = WORD(up);
    dm.dmPrivate.PageOrder = 2;
  });
  if (!job || !StartJobWorker(job.get())) {
    state.SkipWithError("no job");
    return;
  }
  DrawText(job->pageBitmap, job->s.surfaceWidth, job->s.printableWidth, job->s.printableHeight);
  for (auto _ : state) {
    BOOL composed = FALSE;
    for (int k = 0; k < up; ++k)
      if (!CollectNupPage(job.get())) state.SkipWithError("collect");
    if (!FlushNupSheet(job.get(), 1, &composed) || !composed) state.SkipWithError("compose");
    benchmark::DoNotOptimize(job->sheet);
  }
  DiscardJobFiles(job.get());
  FreePageBuffers(job.get());
}

// The blend of a watermark already rendered for the job (as every page after the first gets it).
void Blend(benchmark::State &state, bool text) {
  wintest::TestRoot root;
  auto job = MakeJob([&](DRVDEVMODE &dm) {
    WATERMARKDATA &w = dm.dmPrivate.WatermarkData;
    w.type = text ? 1 : 2;
    std::u16string t = u"CONFIDENTIAL", face = u"Arial", path = u"C:\\mark.bmp";
    t.copy(reinterpret_cast<char16_t *>(w.text), 64);
    face.copy(reinterpret_cast<char16_t *>(w.typeface), 32);
    path.copy(reinterpret_cast<char16_t *>(w.bitmapPath), 259);
    w.size = 96;
    w.angle = 45;
    w.transparent = 1;
  });
  if (!job) {
    state.SkipWithError("no job");
    return;
  }
  const LONG W = job->s.surfaceWidth, H = job->s.surfaceHeight;
  if (text) {
    // The printer DC's resolution stands in as a memory DC's; the blend does not depend on it.
    HDC reference = CreateCompatibleDC(nullptr);
    WatermarkCache &c = job->watermark;
    c.image.assign(size_t(W) * H, 255);
    c.ready = RenderTextWatermark(*job, reference, POINTL{0, 0}, c.image.data(), W, H);
    for (BYTE &v : c.image)
      if (v != 255) v = TextWatermarkInk(job->s.watermarkDensity);
    c.width = W;
    c.height = H;
    DeleteDC(reference);
  } else {
    // A 200 x 300 gradient.
    std::vector<BYTE> bmp = rendertest::Bmp24(200, 300, [](LONG x, LONG y) {
      return std::array<BYTE, 3>{BYTE(128 + x % 128), BYTE(128 + y % 128), BYTE(200)};
    });
    std::ofstream(root.HostPath("mark.bmp"), std::ios::binary).write(reinterpret_cast<const char *>(bmp.data()), std::streamsize(bmp.size()));
  }
  std::vector<BYTE> drawn(job->pageBytes, 255);
  DrawText(drawn.data(), W, W, H);
  std::memcpy(job->pageBitmap, drawn.data(), drawn.size());
  if (!ApplyWatermark(job.get())) {
    state.SkipWithError("watermark");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(job->pageBitmap, drawn.data(), drawn.size());
    state.ResumeTiming();
    if (!ApplyWatermark(job.get())) state.SkipWithError("watermark");
    benchmark::DoNotOptimize(job->pageBitmap);
  }
  FreePageBuffers(job.get());
}

// What one sheet costs anyway: screening and JBIG encoding of a text sheet.
void ScreenAndJbig(benchmark::State &state) {
  const LONG w = 4736, h = 6784;
  std::vector<BYTE> page(size_t(w) * h, 255), bits(size_t(w) * h / 8), out;
  DrawText(page.data(), w, w, h);
  for (auto _ : state) {
    std::memset(bits.data(), 0, bits.size());
    ScreenPage(page.data(), w, h, bits.data(), 600);
    if (!EncodeJbig(w, h, bits.data(), &out)) state.SkipWithError("encoder failed");
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

BENCHMARK(ScreenAndJbig)->Unit(benchmark::kMillisecond);
BENCHMARK(Compose)->Arg(4)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, rotated_text, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, bitmap, false)->Unit(benchmark::kMillisecond);
