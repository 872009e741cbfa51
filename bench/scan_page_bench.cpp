// A page of A4 from the simulated scanner through the mapped page store, the rotation and the
// native DIB, beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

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
