// The image-effect library's page rotation (a band of 500 columns of an A4 page, as the data
// source turns pages), beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "windows.h"
#include "wintest/test_root.h"

namespace {

struct Image {
  int32_t height, bytesPerRow, width, bitsPerPixel;
};
using RotateFn = int (*)(int, const Image *, const uint8_t *, const Image *, uint8_t *);

RotateFn Rotation() {
  static wintest::TestRoot root;
  static RotateFn fn = [] {
    std::filesystem::copy_file(wintest::BuildPath("stage/twain/TQ4K90Pixtune.dll"), root.HostPath("pixtune.dll"));
    HMODULE module = LoadLibraryW(u"C:\\pixtune.dll");
    return module ? reinterpret_cast<RotateFn>(GetProcAddress(module, "RotationImg")) : nullptr;
  }();
  return fn;
}

// A band of 500 source columns of an A4 page at 600 dpi (7016 rows), 8 or 24 bits.
void BM_RotateBand(benchmark::State &state) {
  RotateFn rotate = Rotation();
  if (!rotate) {
    state.SkipWithError("library not loaded");
    return;
  }
  const int angle = static_cast<int>(state.range(0)), bits = static_cast<int>(state.range(1));
  const int w = 500, h = 7016, bpp = bits / 8;
  Image src{h, w * bpp, w, bits};
  Image dst = angle == 180 ? src : Image{w, h * bpp, h, bits};
  std::vector<uint8_t> in(static_cast<size_t>(w) * h * bpp, 7), out(in.size());
  for (auto _ : state) {
    rotate(angle, &src, in.data(), &dst, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_MemcpyBand(benchmark::State &state) {
  const int bpp = static_cast<int>(state.range(1)) / 8;
  std::vector<uint8_t> in(static_cast<size_t>(500) * 7016 * bpp, 7), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

BENCHMARK(BM_RotateBand)->Args({90, 8})->Args({90, 24})->Args({270, 24})->Args({180, 24})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyBand)->Args({0, 8})->Args({0, 24})->Unit(benchmark::kMillisecond);

}  // namespace
