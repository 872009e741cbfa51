// Scanhub's page writers on A4 pages (300 dpi gray, 600 dpi colour) beside libtiff's and
// libjpeg's own encoding of the same rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gdiplus.h"
#include "own_encoding.h"
#include "page_writers.h"
#include "wintest/test_root.h"

namespace {

struct Page {
  int w, h, bits;
  std::vector<BYTE> stream;  // the page stream's bytes
  size_t rowOffset, stride;
};

Page MakePage(int dpi, int bits) {
  Page p{dpi * 8268 / 1000, dpi * 11693 / 1000, bits, {}, 0, 0};
  p.stride = ((static_cast<size_t>(bits) * p.w + 31) / 32) * 4;
  p.stream.resize(54 + 1024);
  p.rowOffset = MakeBmpHeader(p.stream.data(), p.w, p.h, bits, dpi);
  p.stream.resize(p.rowOffset + p.stride * p.h);
  for (int y = 0; y < p.h; ++y)
    for (size_t x = 0; x < p.stride; ++x)  // text-like: mostly white with dark strokes
      p.stream[p.rowOffset + y * p.stride + x] = ((x / 3 + y / 7) % 11 == 0) ? 0x20 : 0xF0;
  return p;
}

IStream *StreamOf(const Page &p) {
  IStream *s = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  s->Write(p.stream.data(), static_cast<ULONG>(p.stream.size()), nullptr);
  return s;
}

class Env {
 public:
  Env() {
    Gdiplus::GdiplusStartupInput input;
    GdiplusStartup(&token_, &input, nullptr);
  }
  ~Env() { GdiplusShutdown(token_); }
  wintest::TestRoot root;

 private:
  ULONG_PTR token_ = 0;
};

void BM_ScanhubTiff(benchmark::State &state) {
  Env env;
  Page page = MakePage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  IStream *s = StreamOf(page);
  for (auto _ : state)
    if (SaveStreamAsTiff(s, TEXT("C:\\page.tif")) != 0) state.SkipWithError("tiff");
  s->Release();
  state.SetItemsProcessed(state.iterations());
}

void BM_LibtiffOwn(benchmark::State &state) {
  Env env;
  Page page = MakePage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::string path = env.root.HostPath("own.tif");
  int samples = page.bits == 24 ? 3 : 1;
  std::vector<BYTE> row(page.stride);
  for (auto _ : state)
    ownenc::Tiff(path, page.w, page.h, samples, page.bits / samples, [&](int y) {
      std::copy_n(&page.stream[page.rowOffset + y * page.stride], page.stride, row.begin());
      return static_cast<const void *>(row.data());
    });
  state.SetItemsProcessed(state.iterations());
}

void BM_ScanhubJpeg(benchmark::State &state) {
  Env env;
  Page page = MakePage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  IStream *s = StreamOf(page);
  for (auto _ : state)
    if (SaveStreamAsJpeg(s, TEXT("C:\\page.jpg")) != 0) state.SkipWithError("jpeg");
  s->Release();
  state.SetItemsProcessed(state.iterations());
}

void BM_LibjpegOwn(benchmark::State &state) {
  Env env;
  Page page = MakePage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::string path = env.root.HostPath("own.jpg");
  for (auto _ : state)
    ownenc::Jpeg(path, page.w, page.h, [&](int y, JSAMPLE *rgb) {
      const BYTE *src = &page.stream[page.rowOffset + y * page.stride];
      for (int x = 0; x < page.w; ++x)
        for (int k = 0; k < 3; ++k) rgb[3 * x + k] = page.bits == 24 ? src[3 * x + 2 - k] : src[x];
    });
  state.SetItemsProcessed(state.iterations());
}

void BM_ScanhubPdf(benchmark::State &state) {
  Env env;
  Page page = MakePage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  IStream *s = StreamOf(page);
  for (auto _ : state)
    if (SaveStreamAsPdf(s, TEXT("C:\\page.pdf")) != 0) state.SkipWithError("pdf");
  s->Release();
  state.SetItemsProcessed(state.iterations());
}

#define PAGES ->Args({300, 8})->Args({600, 24})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ScanhubTiff) PAGES;
BENCHMARK(BM_LibtiffOwn) PAGES;
BENCHMARK(BM_ScanhubJpeg) PAGES;
BENCHMARK(BM_LibjpegOwn) PAGES;
BENCHMARK(BM_ScanhubPdf) PAGES;

}  // namespace
