// A fresh machine root with the driver module loaded by its path, and its exports bound.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scandrv.h"
#include "simscan/simscan.h"
#include "windows.h"
#include "wintest/test_root.h"

class LldTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::filesystem::create_directories(root_.HostPath("Windows/twain_32/TQ4K90"));
    std::filesystem::copy_file(wintest::BuildPath("stage/twain/TQ4K90lld.dll"),
                               root_.HostPath("Windows/twain_32/TQ4K90/TQ4K90lld.dll"));
    module_ = LoadLibraryW(u"C:\\Windows\\twain_32\\TQ4K90\\TQ4K90lld.dll");
    ASSERT_NE(nullptr, module_);
#define BIND(name) name = reinterpret_cast<decltype(&::ScanDrv_##name)>(GetProcAddress(module_, "ScanDrv_" #name)); \
    ASSERT_NE(nullptr, name) << #name;
    BIND(Open) BIND(Open_C) BIND(Close) BIND(SetResolution1200) BIND(SetContinueFlag) BIND(GetLastError)
    BIND(SetScanParameter) BIND(GetScanParameter) BIND(SetScanParameterAdj) BIND(StartScan) BIND(AbortScan)
    BIND(CancelScan) BIND(ReadScanData) BIND(GetCurScanLineNum) BIND(GetCurTransferSize) BIND(GetADFStatus)
    BIND(CheckConnect) BIND(BroadcastMFP) BIND(DetectNetMFP) BIND(LocateMFP) BIND(SetCallBackFun)
    BIND(GetNextPushStatus)
#undef BIND
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  void Configure(const std::string &text) {
    std::ofstream(root_.dir() + "/" + simscan::kConfigFileName, std::ios::binary | std::ios::trunc) << text;
  }
  std::string CallLog() const {
    std::ifstream in(root_.dir() + "/" + simscan::kCallLogFileName);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void *OpenUsb() {
    void *handle = nullptr;
    EXPECT_EQ(0, Open(ScanDrv_USB_DEVICE, &handle));
    EXPECT_NE(nullptr, handle);
    return handle;
  }
  // Reads |lines| lines of |lineBytes| each, one read per line; stops at the first failure.
  int ReadLines(void *handle, int lines, int lineBytes, std::vector<uint8_t> *out) {
    out->assign(static_cast<size_t>(lines) * lineBytes, 0xCD);
    for (int j = 0; j < lines; ++j) {
      int got = -1;
      int status = ReadScanData(handle, out->data() + static_cast<size_t>(j) * lineBytes, lineBytes, &got);
      if (status != 0) return status;
      if (got != lineBytes) return -1;
    }
    return 0;
  }

  wintest::TestRoot root_;
  HMODULE module_ = nullptr;
  decltype(&::ScanDrv_Open) Open = nullptr;
  decltype(&::ScanDrv_Open_C) Open_C = nullptr;
  decltype(&::ScanDrv_Close) Close = nullptr;
  decltype(&::ScanDrv_SetResolution1200) SetResolution1200 = nullptr;
  decltype(&::ScanDrv_SetContinueFlag) SetContinueFlag = nullptr;
  decltype(&::ScanDrv_GetLastError) GetLastError = nullptr;
  decltype(&::ScanDrv_SetScanParameter) SetScanParameter = nullptr;
  decltype(&::ScanDrv_GetScanParameter) GetScanParameter = nullptr;
  decltype(&::ScanDrv_SetScanParameterAdj) SetScanParameterAdj = nullptr;
  decltype(&::ScanDrv_StartScan) StartScan = nullptr;
  decltype(&::ScanDrv_AbortScan) AbortScan = nullptr;
  decltype(&::ScanDrv_CancelScan) CancelScan = nullptr;
  decltype(&::ScanDrv_ReadScanData) ReadScanData = nullptr;
  decltype(&::ScanDrv_GetCurScanLineNum) GetCurScanLineNum = nullptr;
  decltype(&::ScanDrv_GetCurTransferSize) GetCurTransferSize = nullptr;
  decltype(&::ScanDrv_GetADFStatus) GetADFStatus = nullptr;
  decltype(&::ScanDrv_CheckConnect) CheckConnect = nullptr;
  decltype(&::ScanDrv_BroadcastMFP) BroadcastMFP = nullptr;
  decltype(&::ScanDrv_DetectNetMFP) DetectNetMFP = nullptr;
  decltype(&::ScanDrv_LocateMFP) LocateMFP = nullptr;
  decltype(&::ScanDrv_SetCallBackFun) SetCallBackFun = nullptr;
  decltype(&::ScanDrv_GetNextPushStatus) GetNextPushStatus = nullptr;
};
