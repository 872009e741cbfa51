// A scan dialog as the binding and the page acquisition see it, with a window that collects the
// progress messages, for the core's scan tests.
#pragma once

#include <vector>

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
  std::vector<DsString> errorTexts;

 private:
  HWND window_ = nullptr;
  std::vector<int> progress_;
};

}  // namespace dstest
