// The low-level scanner driver binding: CLLDBase, CLLDVastel and g_LLD, the driver's status
// codes as results, the resolution table and the error texts.
#pragma once

#include "dshelpers.h"
#include "windows.h"

// The driver's exports (ANSI strings, int statuses, an opaque device handle).
namespace LldApi {
using Callback = unsigned int (*)(void *context, unsigned int code, void *param1, void *param2);
using Open = int (*)(const char *device, void **handle);
using Close = int (*)(void *handle);
using SetResolution1200 = int (*)(unsigned char on);
using SetContinueFlag = int (*)(void *handle, unsigned char on);
using GetLastError = int (*)(void *handle);
using SetScanParameter = int (*)(void *handle, int xRes, int yRes, int mode, int left, int top, int right, int bottom,
                                 int threshold, int source);
using GetScanParameter = int (*)(void *handle, int *pixelsPerLine, int *lines);
using StartScan = int (*)(void *handle);
using AbortScan = int (*)(void *handle);
using ReadScanData = int (*)(void *handle, char *buffer, int size, int *read);
using GetCurScanLineNum = int (*)(void *handle, int *line, int *status);
using GetCurTransferSize = int (*)(void *handle, int *total, int *done);
using SetScanParameterAdj = int (*)(void *handle, int *brightness, int *contrast, int *curve, int gamma, int threshold,
                                    int descreen, int fading);
using CancelScan = int (*)(void *handle);
using CheckConnect = int (*)(int kind, void *argument);
using GetADFStatus = int (*)(void *handle);
using BroadcastMFP = int (*)(int *count, char *names);
using LocateMFP = int (*)(void *argument);
using DetectNetMFP = int (*)(const char *address);
using SetCallBackFun = int (*)(void *handle, Callback callback, void *context);
}  // namespace LldApi

// The driver's end-of-data status.
constexpr int ScanDrv_STATUS_EOF = 5;
// The status GetCurScanLineNum reports while the device scans the page.
constexpr int ScanDrv_STATUS_SCANNING = 15;
// Size of one entry of BroadcastMFP's list.
constexpr int kMfpNameSize = 256;

// A driver status as the data source's result: 0 success, below 0 failure.
int LldResultMap(int status);

// Dots per inch by resolution index; 6 is the slot the no-UI scan start fills. 0 outside 0..6.
int GetResolutionDpi(int index);
void SetHostResolutionSlot(int dpi);

// The string id of the error text for (operation, result): operations 0 open, 1 start or
// feeder check, 2 scan parameters, 6 transfer, 13 network check.
UINT GetLLDErrorTextId(int operation, int result);
// The text itself, from the current language's resources.
inline auto GetLLDErrorText(int operation, int result) { return LoadResString(GetLLDErrorTextId(operation, result)); }

// The data source's folder with its trailing backslash (MAX_PATH characters); false when the
// module path is unknown or too long to be taken whole.
bool GetDsModuleFolder(LPWSTR out);
// The profile INI's [TWAIN] "File Prefix" (MAX_PATH characters, empty when unset).
void GetDsFilePrefix(LPWSTR out);

class CLLDBase {
 public:
  virtual ~CLLDBase() = default;
  virtual int Init() = 0;
  virtual void Uninit() = 0;
  virtual int DevMon_BroadcastMFP(int *count, char *names, int unused) = 0;
  virtual int DevMon_CheckNetDevice(const char *address, const char *community) = 0;
  virtual int DevMon_DetectNetMFP(const char *address, const char *community) = 0;
  virtual int DevMon_Open(const char *device) = 0;
  virtual int DevMon_Close() = 0;
  virtual int DevMon_SetScanParameter(int xRes, int yRes, int mode, int left, int top, int right, int bottom,
                                      int threshold, int source) = 0;
  virtual int DevMon_GetScanParameter(int *pixelsPerLine, int *lines) = 0;
  virtual int DevMon_StartScan() = 0;
  virtual int DevMon_AbortScan() = 0;
  virtual int DevMon_ReadScanData(char *dest, int size, int *read) = 0;
  virtual int DevMon_Nop13() = 0;
  virtual int DevMon_Nop14() = 0;
  virtual int DevMon_StopScan() = 0;
  virtual int DevMon_GetADFStatus() = 0;
  virtual int DevMon_SetCallBackFun(LldApi::Callback callback, void *context) = 0;
};

class CLLDVastel : public CLLDBase {
 public:
  CLLDVastel() = default;
  ~CLLDVastel() override;
  CLLDVastel(const CLLDVastel &) = delete;
  CLLDVastel &operator=(const CLLDVastel &) = delete;

  // Loads "<data source folder><File Prefix>lld.dll" and binds its exports; 1 loaded, 0 not.
  int Init() override;
  void Uninit() override;
  int DevMon_BroadcastMFP(int *count, char *names, int unused) override;
  int DevMon_CheckNetDevice(const char *address, const char *community) override;
  int DevMon_DetectNetMFP(const char *address, const char *community) override;
  int DevMon_Open(const char *device) override;
  int DevMon_Close() override;
  int DevMon_SetScanParameter(int xRes, int yRes, int mode, int left, int top, int right, int bottom, int threshold,
                              int source) override;
  int DevMon_GetScanParameter(int *pixelsPerLine, int *lines) override;
  int DevMon_StartScan() override;
  int DevMon_AbortScan() override;
  // Reads one row. A short read or the end of data copies only what arrived and reports that
  // count; stale staging bytes never reach |dest|.
  int DevMon_ReadScanData(char *dest, int size, int *read) override;
  int DevMon_Nop13() override { return 0; }
  int DevMon_Nop14() override { return 0; }
  int DevMon_StopScan() override;
  int DevMon_GetADFStatus() override;
  int DevMon_SetCallBackFun(LldApi::Callback callback, void *context) override;
  virtual int DevMon_SetScanParameterAdj(int *brightness, int *contrast, int *curve, int gamma, int threshold, int descreen,
                                 int fading);
  virtual int DevMon_GetCurScanLineNum(int *line, int *status);
  virtual int DevMon_GetCurTransferSize(int *total, int *done);
  virtual int DevMon_CancelScan();
  virtual int DevMon_GetLLDError();
  virtual int DevMon_CheckConnect(int kind, void *argument);

  int AbortScan() { return DevMon_AbortScan(); }
  bool IsLoaded() const { return m_hModule != nullptr; }
  bool IsDeviceOpen() const { return m_hDevice != nullptr; }
  int GetStagingSize() const { return m_nStagingSize; }

 private:
  HMODULE m_hModule = nullptr;
  LldApi::Open m_pOpen = nullptr;
  LldApi::Open m_pOpen_C = nullptr;
  LldApi::Close m_pClose = nullptr;
  LldApi::SetResolution1200 m_pSetResolution1200 = nullptr;
  LldApi::SetContinueFlag m_pSetContinueFlag = nullptr;
  LldApi::GetLastError m_pGetLastError = nullptr;
  LldApi::SetScanParameter m_pSetScanParameter = nullptr;
  LldApi::GetScanParameter m_pGetScanParameter = nullptr;
  LldApi::StartScan m_pStartScan = nullptr;
  LldApi::AbortScan m_pAbortScan = nullptr;
  LldApi::ReadScanData m_pReadScanData = nullptr;
  LldApi::GetCurScanLineNum m_pGetCurScanLineNum = nullptr;
  LldApi::GetCurTransferSize m_pGetCurTransferSize = nullptr;
  LldApi::SetScanParameterAdj m_pSetScanParameterAdj = nullptr;
  LldApi::CancelScan m_pCancelScan = nullptr;
  LldApi::CheckConnect m_pCheckConnect = nullptr;
  LldApi::GetADFStatus m_pGetADFStatus = nullptr;
  LldApi::BroadcastMFP m_pBroadcastMFP = nullptr;
  LldApi::LocateMFP m_pLocateMFP = nullptr;
  LldApi::DetectNetMFP m_pDetectNetMFP = nullptr;
  LldApi::SetCallBackFun m_pSetCallBackFun = nullptr;
  void *m_hDevice = nullptr;
  char *m_pStaging = nullptr;
  int m_nStagingSize = 0;
};

extern CLLDVastel g_LLD;
// Set by the Cancel buttons; cleared when a scan starts.
extern volatile int g_bCancelScan;
// The platform-C device line (model key "zvr8N20"): opens with ScanDrv_Open_C.
extern int g_bPlatformC;
