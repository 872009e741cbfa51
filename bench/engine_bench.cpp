// The driver engine's per-hook and per-page costs: EngCheckAbort on a device with a spooler job,
// and solid and pattern fills and copies on an A4 600 dpi 8-bit page.
#include <benchmark/benchmark.h>

#include <vector>

#include "windows.h"
#include "winddi.h"
#include "winplat/ddi.h"

namespace {

namespace ddi = winplat::ddi;

struct CancelWord : winplat::spool::JobCancelState {
  explicit CancelWord(uint32_t *word) : JobCancelState(word) {}
};

struct Page {
  Page() {
    std::vector<ULONG> gray(256);
    for (ULONG i = 0; i < 256; ++i) gray[i] = 0x010101u * i;
    palette = EngCreatePalette(PAL_INDEXED, 256, gray.data(), 0, 0, 0);
    ddi::DeviceInfo info;
    info.palette = palette;
    hdev = ddi::CreateDevice(info);
    ddi::SetDeviceJob(hdev, std::make_shared<CancelWord>(&word));
    hbm = EngCreateBitmap(SIZEL{4736, 6784}, 4736, BMF_8BPP, BMF_TOPDOWN, nullptr);
    EngAssociateSurface(reinterpret_cast<HSURF>(hbm), hdev, 0);
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  ~Page() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    ddi::DeleteDevice(hdev);
    EngDeletePalette(palette);
  }
  uint32_t word = 0;
  HPALETTE palette = nullptr;
  HDEV hdev = nullptr;
  HBITMAP hbm = nullptr;
  SURFOBJ *so = nullptr;
};

void BM_EngCheckAbort(benchmark::State &state) {
  Page page;
  for (auto _ : state) benchmark::DoNotOptimize(EngCheckAbort(page.so));
}
BENCHMARK(BM_EngCheckAbort);

void BM_SolidFillPage(benchmark::State &state) {
  Page page;
  BRUSHOBJ gray{0x80, nullptr, 0};
  RECTL r{0, 0, 4736, 6784};
  for (auto _ : state)
    benchmark::DoNotOptimize(EngBitBlt(page.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &gray, nullptr, 0xF0F0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4736 * 6784);
}
BENCHMARK(BM_SolidFillPage)->Unit(benchmark::kMillisecond);

void BM_CopyPage(benchmark::State &state) {
  Page page, source;
  RECTL r{0, 0, 4736, 6784};
  POINTL origin{0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(EngCopyBits(page.so, source.so, nullptr, nullptr, &r, &origin));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4736 * 6784);
}
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMillisecond);

}  // namespace
