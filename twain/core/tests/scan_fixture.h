// A scan dialog as the binding and the page acquisition see it, with a window that collects the
// progress messages, for the core's scan tests.
#pragma once

#include <vector>

#include "afx.h"
#include "ds_fixture.h"
#include "scanfields.h"

namespace dstest {

class FakeScanDialog : public CScanDialogFields {
 public:
  FakeScanDialog() {
    window_ = CreateWindowExW(0, TEXT("STATIC"), TEXT("progress"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
  }
  ~FakeScanDialog() override {
    if (window_) DestroyWindow(window_);
  }
  int GetImageWidth() override { return width; }
  int GetImageHeight() override { return height; }
  int GetColourMode() override { return colourMode; }
  int GetRotation() override { return rotation; }
  int GetResolutionIndex() override { return resolutionIndex; }
  HWND GetProgressWindow() override { return window_; }
  void ShowErrorString(UINT id) override { errorIds.push_back(id); }
  void ShowErrorText(LPCWSTR text) override { errorTexts.push_back(text); }
  // The percentages posted so far, in order.
  std::vector<int> TakeProgress() {
    MSG msg;
    while (PeekMessageW(&msg, window_, WM_SCANPROGRESS_VALUE, WM_SCANPROGRESS_VALUE, PM_REMOVE))
      progress_.push_back(static_cast<int>(msg.wParam));
    return progress_;
  }

  static constexpr UINT WM_SCANPROGRESS_VALUE = 0x557;
  int width = 0, height = 0, colourMode = 2, rotation = 0, resolutionIndex = 2;
  std::vector<UINT> errorIds;
  std::vector<CString> errorTexts;

 private:
  HWND window_ = nullptr;
  std::vector<int> progress_;
};

}  // namespace dstest

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dsassistor.h"
#include "lld.h"
#include "simscan/simscan.h"
#include "twain_client.h"

namespace dstest {

// The simulated driver in the data source's folder, a scan dialog, and the page it reads.
class ScanTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    twaintest::InstallBuilt(root_, "stage/twain/TQ4K90lld.dll", "Windows/twain_64/R7T30/zvr7lld.dll");
    // The driver keeps its device table in a static it never frees; a load of our own keeps the
    // module, and with it that table, in place until the process ends.
    LoadLibraryW(TEXT("C:\\Windows\\twain_64\\R7T30\\zvr7lld.dll"));
    twaintest::InstallBuilt(root_, "stage/twain/TQ4K90Pixtune.dll", "Windows/twain_64/R7T30/zvr7Pixtune.dll");
    SetScanDialogFields(&dialog_);
    // Made once the profile is in place: it takes the library names from it.
    assistor_ = std::make_unique<CDsAssistor>();
    ASSERT_EQ(1, g_LLD.Init());
  }
  void TearDown() override {
    g_LLD.Uninit();
    SetScanDialogFields(nullptr);
    DsTest::TearDown();
  }
  void Configure(const std::string &text) {
    std::ofstream(root_.dir() + "/" + simscan::kConfigFileName, std::ios::binary | std::ios::trunc) << text;
  }
  std::string CallLog() const {
    std::ifstream in(root_.dir() + "/" + simscan::kCallLogFileName);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Opens the USB scanner and starts a scan of |g| from |source|; the dialog gets the page size.
  void Start(const simscan::Geometry &g, int source = 0) {
    ASSERT_EQ(0, g_LLD.DevMon_Open("\\\\.\\Usbscan"));
    ASSERT_EQ(0, g_LLD.DevMon_SetScanParameter(g.xres, g.yres, g.mode, g.left, g.top, g.right, g.bottom,
                                               g.threshold, source));
    int pixels = 0, lines = 0;
    ASSERT_EQ(0, g_LLD.DevMon_GetScanParameter(&pixels, &lines));
    ASSERT_EQ(g.PixelsPerLine(), pixels);
    ASSERT_EQ(g.Lines(), lines);
    dialog_.width = pixels;
    dialog_.height = lines;
    dialog_.colourMode = g.mode;
    int started = g_LLD.DevMon_StartScan();
    ASSERT_TRUE(started == 0 || started == 100) << started;
  }
  int ScanPage(const simscan::Geometry &g) {
    return assistor_->ScanToImageBuf_mapfile(&dialog_, dialog_.width, dialog_.height, g.mode, g.xres);
  }
  // The bytes of the page image's store.
  std::vector<uint8_t> PageBytes() {
    CImage &page = assistor_->GetPageImage();
    Data_MapFile *store = page.GetMappedStore();
    if (!store) return {};
    BYTE *p = nullptr;
    LPVOID view = store->GetDataHandle(0, store->GetSize(), &p);
    std::vector<uint8_t> out(p, p + store->GetSize());
    store->UnmapView(view);
    return out;
  }
  static simscan::PageSource Chart(const std::string &text, int label = 1) {
    simscan::PageSource source;
    std::string path;
    EXPECT_TRUE(simscan::ParsePageSource(text, &source, &path));
    source.label = label;
    return source;
  }

  std::unique_ptr<CDsAssistor> assistor_;
  FakeScanDialog dialog_;
};

// A scan area |w| x |h| inches at the top left corner.
inline simscan::Geometry Area(int dpi, int mode, double w, double h) {
  simscan::Geometry g;
  g.xres = g.yres = dpi;
  g.mode = mode;
  g.right = static_cast<int>(w * 1200);
  g.bottom = static_cast<int>(h * 1200);
  return g;
}

}  // namespace dstest
