// A page of A4 from the simulated scanner through the mapped page store, the rotation and the
// native DIB, beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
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
  ScanMachine() {
    namespace fs = std::filesystem;
    fs::create_directories(root.HostPath("Windows/twain_64/R7T30"));
    std::ofstream(root.HostPath("Windows/zvr7T30Twa.ini"), std::ios::binary) << "[TWAIN]\r\nFile Prefix=zvr7\r\n";
    std::ofstream(root.dir() + "/simscanner.conf", std::ios::binary) << "flatbed = chart:text\nlog = 0\n";
    for (auto [from, to] : {std::pair{"stage/twain/TQ4K90lld.dll", "zvr7lld.dll"},
                            std::pair{"stage/twain/TQ4K90Pixtune.dll", "zvr7Pixtune.dll"}}) {
      std::error_code ec;
      fs::copy_file(wintest::BuildPath(from), root.HostPath(std::string("Windows/twain_64/R7T30/") + to),
                    fs::copy_options::overwrite_existing, ec);
    }
    SetDsModulePath(TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7T30Twain.ds"));
  }
};

// Args: dpi, colour mode (1 gray, 2 colour), rotation setting (0 none, 2 by 90 degrees).
void BM_ScanPage(benchmark::State &state) {
  ScanMachine machine;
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
  for (auto _ : state) {
    if (g_LLD.DevMon_Open("\\\\.\\Usbscan") != 0 ||
        g_LLD.DevMon_SetScanParameter(dpi, dpi, dialog.mode, 0, 0, kA4Width, kA4Height, 128, 0) != 0 ||
        g_LLD.DevMon_GetScanParameter(&dialog.width, &dialog.height) != 0 || g_LLD.DevMon_StartScan() != 0) {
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
    bytes += static_cast<int64_t>(dialog.width) * dialog.height * (dialog.mode == 2 ? 3 : 1);
  }
  state.SetBytesProcessed(bytes);
  SetScanDialogFields(nullptr);
  g_LLD.Uninit();
}
BENCHMARK(BM_ScanPage)
    ->ArgNames({"dpi", "mode", "rotation"})
    ->Args({300, 1, 0})
    ->Args({300, 2, 0})
    ->Args({600, 1, 0})
    ->Args({600, 2, 0})
    ->Args({300, 2, 2})
    ->Args({600, 1, 2})
    ->Unit(benchmark::kMillisecond);

// The system's own part alone: rows copied into the mapped store window by window, the turn and
// the native DIB, without the simulated driver's rendering.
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
    ->Args({600, 2, 0})
    ->Args({300, 2, 90})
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
