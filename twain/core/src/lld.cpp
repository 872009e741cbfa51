// The low-level scanner driver binding: loading, the guarded wrappers and the result tables.
#include "lld.h"

#include <cstring>
#include <new>

#include "dsglobals.h"
#include "scanprofile.h"
#include "scanfields.h"
#include "strsafe.h"
#include "winplat/guard.h"

CLLDVastel g_LLD;
volatile int g_bCancelScan;
int g_bPlatformC;

namespace {

int g_resolutionTable[7] = {75, 150, 300, 600, 1200, 300, 0};

// Runs one driver call; a fault inside the driver becomes -1 and the host lives on.
template <class F>
bool Guard(F &&call) {
  return static_cast<bool>(winplat::GuardedCall(call));
}

template <class T>
void Bind(HMODULE module, const char *name, T *slot) {
  *slot = reinterpret_cast<T>(GetProcAddress(module, name));
}

CScanDialogFields *g_pScanFields;

}  // namespace

void SetScanDialogFields(CScanDialogFields *fields) { g_pScanFields = fields; }
CScanDialogFields *GetScanDialogFields() { return g_pScanFields; }

bool GetDsModuleFolder(LPWSTR out) {
  out[0] = 0;
  LPCWSTR path = GetDsModulePath();
  int n = lstrlenW(path);
  // A path that did not fit is refused rather than cut into another folder's name.
  if (n == 0 || n >= 256) return false;
  int slash = n - 1;
  while (slash >= 0 && path[slash] != '\\') --slash;
  if (slash < 0) return false;
  lstrcpynW(out, path, slash + 2);
  return true;
}

void GetDsFilePrefix(LPWSTR out) {
  WCHAR ini[MAX_PATH];
  GetIniFilePath(ini);
  out[0] = 0;
  ScanProfileIni_Read(ini, TEXT("TWAIN"), TEXT("File Prefix"), out, MAX_PATH);
}

int LldResultMap(int status) {
  static const int kResults[17] = {0, -1, 200, -21, -4, 0, -7, -73, -72, -12, -1, -1, -210, -74, -9, -75, 1};
  return status < 0 || status > 16 ? -1 : kResults[status];
}

int GetResolutionDpi(int index) { return index < 0 || index > 6 ? 0 : g_resolutionTable[index]; }
void SetHostResolutionSlot(int dpi) { g_resolutionTable[6] = dpi; }

UINT GetLLDErrorTextId(int operation, int result) {
  switch (operation) {
    case 0:
      return result == -21 ? 1104 : 1101;
    case 1:
      switch (result) {
        case -73: return 1139;
        case -72: return 1143;
        case -21: return 1104;
        case -7: return 1140;
        default: return 1103;
      }
    case 6:
      switch (result) {
        case -210: return 1101;
        case -100: return 1105;
        case -72: return 1143;
        case -21: return 1104;
        case -7: return 1140;
        case -4: return 1101;
        default: return 1103;
      }
    default:
      return 1103;
  }
}


CLLDVastel::~CLLDVastel() {
  delete[] m_pStaging;
  m_pStaging = nullptr;
  m_nStagingSize = 0;
  Uninit();
}

int CLLDVastel::Init() {
  if (m_hModule) return 1;
  WCHAR folder[MAX_PATH], prefix[MAX_PATH], path[MAX_PATH * 2];
  if (!GetDsModuleFolder(folder)) return 0;
  GetDsFilePrefix(prefix);
  if (FAILED(StringCchPrintfW(path, MAX_PATH * 2, TEXT("%s%slld.dll"), folder, prefix))) return 0;
  DebugPrintW(TEXT("%s"), path);
  m_hModule = LoadLibraryW(path);
  if (!m_hModule) return 0;
  Bind(m_hModule, "ScanDrv_Open", &m_pOpen);
  Bind(m_hModule, "ScanDrv_Open_C", &m_pOpen_C);
  Bind(m_hModule, "ScanDrv_Close", &m_pClose);
  Bind(m_hModule, "ScanDrv_SetResolution1200", &m_pSetResolution1200);
  Bind(m_hModule, "ScanDrv_SetContinueFlag", &m_pSetContinueFlag);
  Bind(m_hModule, "ScanDrv_GetLastError", &m_pGetLastError);
  Bind(m_hModule, "ScanDrv_SetScanParameter", &m_pSetScanParameter);
  Bind(m_hModule, "ScanDrv_GetScanParameter", &m_pGetScanParameter);
  Bind(m_hModule, "ScanDrv_StartScan", &m_pStartScan);
  Bind(m_hModule, "ScanDrv_AbortScan", &m_pAbortScan);
  Bind(m_hModule, "ScanDrv_ReadScanData", &m_pReadScanData);
  Bind(m_hModule, "ScanDrv_GetCurScanLineNum", &m_pGetCurScanLineNum);
  Bind(m_hModule, "ScanDrv_GetCurTransferSize", &m_pGetCurTransferSize);
  Bind(m_hModule, "ScanDrv_SetScanParameterAdj", &m_pSetScanParameterAdj);
  Bind(m_hModule, "ScanDrv_CancelScan", &m_pCancelScan);
  Bind(m_hModule, "ScanDrv_CheckConnect", &m_pCheckConnect);
  Bind(m_hModule, "ScanDrv_GetADFStatus", &m_pGetADFStatus);
  Bind(m_hModule, "ScanDrv_BroadcastMFP", &m_pBroadcastMFP);
  Bind(m_hModule, "ScanDrv_LocateMFP", &m_pLocateMFP);
  Bind(m_hModule, "ScanDrv_DetectNetMFP", &m_pDetectNetMFP);
  Bind(m_hModule, "ScanDrv_SetCallBackFun", &m_pSetCallBackFun);
  return 1;
}

void CLLDVastel::Uninit() {
  if (m_hDevice) DevMon_Close();
  m_hDevice = nullptr;
  if (m_hModule) FreeLibrary(m_hModule);
  m_hModule = nullptr;
  m_pOpen = m_pOpen_C = nullptr;
  m_pClose = nullptr;
  m_pSetResolution1200 = nullptr;
  m_pSetContinueFlag = nullptr;
  m_pGetLastError = nullptr;
  m_pSetScanParameter = nullptr;
  m_pGetScanParameter = nullptr;
  m_pStartScan = nullptr;
  m_pAbortScan = nullptr;
  m_pReadScanData = nullptr;
  m_pGetCurScanLineNum = nullptr;
  m_pGetCurTransferSize = nullptr;
  m_pSetScanParameterAdj = nullptr;
  m_pCancelScan = nullptr;
  m_pCheckConnect = nullptr;
  m_pGetADFStatus = nullptr;
  m_pBroadcastMFP = nullptr;
  m_pLocateMFP = nullptr;
  m_pDetectNetMFP = nullptr;
  m_pSetCallBackFun = nullptr;
}

int CLLDVastel::DevMon_BroadcastMFP(int *count, char *names, int) {
  if (!m_pBroadcastMFP || !count) return -1;
  int asked = names ? *count : 0;
  int status = 0;
  if (!Guard([&] { status = m_pBroadcastMFP(count, names); })) return -1;
  if (names) {
    // Never more entries than the buffer was made for, each one terminated.
    if (*count > asked) *count = asked;
    if (*count < 0) *count = 0;
    for (int i = 0; i < asked; ++i) names[i * kMfpNameSize + kMfpNameSize - 1] = 0;
  }
  return LldResultMap(status);
}

int CLLDVastel::DevMon_CheckNetDevice(const char *, const char *) { return 0; }

int CLLDVastel::DevMon_DetectNetMFP(const char *address, const char *) {
  if (!m_pDetectNetMFP) return -1;
  int status = 0;
  if (!Guard([&] { status = m_pDetectNetMFP(address); })) return -1;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_Open(const char *device) {
  LldApi::Open open = g_bPlatformC ? m_pOpen_C : m_pOpen;
  if (!m_pSetResolution1200 || !open) return -1;
  CScanDialogFields *dialog = GetScanDialogFields();
  unsigned char at1200 = dialog && dialog->GetResolutionIndex() == 4 ? 1 : 0;
  if (g_bPlatformC) DebugPrintW(TEXT("CLLDVastel::DevMon_Open_C_()"));
  int status = 0;
  if (!Guard([&] {
        m_pSetResolution1200(at1200);
        status = open(device, &m_hDevice);
      }))
    return -1;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_Close() {
  DebugPrintW(TEXT("DevMon_Close"));
  if (!m_pClose || !m_hDevice) return -1;
  int status = 0;
  if (!Guard([&] { status = m_pClose(m_hDevice); })) return -1;
  m_hDevice = nullptr;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_SetScanParameter(int xRes, int yRes, int mode, int left, int top, int right, int bottom,
                                        int threshold, int source) {
  if (!m_pSetScanParameter || !m_hDevice) return -1;
  int status = 0;
  if (!Guard([&] { status = m_pSetScanParameter(m_hDevice, xRes, yRes, mode, left, top, right, bottom, threshold, source); }))
    return -1;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_GetScanParameter(int *pixelsPerLine, int *lines) {
  if (!m_pGetScanParameter || !m_hDevice) return -1;
  int status = 0;
  if (!Guard([&] { status = m_pGetScanParameter(m_hDevice, pixelsPerLine, lines); })) return -1;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_StartScan() {
  DebugPrintW(TEXT("DevMon_StartScan"));
  if (!m_pStartScan || !m_pSetContinueFlag || !m_hDevice) return -1;
  g_bCancelScan = 0;
  int status = 0;
  if (!Guard([&] { status = m_pStartScan(m_hDevice); })) return -1;
  int result = LldResultMap(status);
  unsigned char keepOn = g_bHostMsScan ? 1 : 0;
  if (!Guard([&] { m_pSetContinueFlag(m_hDevice, keepOn); })) return -1;
  return result;
}

int CLLDVastel::DevMon_AbortScan() {
  if (!m_pAbortScan || !m_hDevice) return -1;
  DebugPrintW(TEXT("DevMon_AbortScan()"));
  int status = 0;
  if (!Guard([&] { status = m_pAbortScan(m_hDevice); })) return -1;
  DebugPrintA("%s:%d", "DevMon_AbortScan nret ", status);
  return LldResultMap(status);
}

int CLLDVastel::DevMon_ReadScanData(char *dest, int size, int *read) {
  if (!m_pReadScanData || !m_hDevice || !dest || !read || size <= 0) return -1;
  *read = 0;
  if (!m_pStaging || m_nStagingSize != size) {
    delete[] m_pStaging;
    m_nStagingSize = 0;
    m_pStaging = new (std::nothrow) char[size];
    if (!m_pStaging) return -1;
    m_nStagingSize = size;
  }
  int status = 0, got = 0;
  if (!Guard([&] { status = m_pReadScanData(m_hDevice, m_pStaging, size, &got); })) return -1;
  int result = LldResultMap(status);
  if (result != 0) return result;
  // Only what the driver delivered is handed on.
  if (got < 0) got = 0;
  if (got > size) got = size;
  memcpy(dest, m_pStaging, got);
  *read = got;
  return 0;
}

int CLLDVastel::DevMon_StopScan() {
  DebugPrintW(TEXT("DevMon_StopScan"));
  return DevMon_AbortScan();
}

int CLLDVastel::DevMon_GetADFStatus() {
  int result;
  if (!m_pGetADFStatus) {
    result = -1;
  } else if (!m_hDevice) {
    result = LldResultMap(7);
  } else {
    int status = 0;
    result = Guard([&] { status = m_pGetADFStatus(m_hDevice); }) ? LldResultMap(status) : -1;
  }
  DebugPrintW(TEXT("DevMon_GetADFStatus ret:%d"), result);
  return result;
}

int CLLDVastel::DevMon_SetCallBackFun(LldApi::Callback callback, void *context) {
  if (!m_pSetCallBackFun || !m_hDevice) return -1;
  int status = 0;
  if (!Guard([&] { status = m_pSetCallBackFun(m_hDevice, callback, context); })) return -1;
  return status;
}

int CLLDVastel::DevMon_SetScanParameterAdj(int *brightness, int *contrast, int *curve, int gamma, int threshold,
                                           int descreen, int fading) {
  if (!m_pSetScanParameterAdj || !m_hDevice) return -1;
  g_bCancelScan = 0;
  int status = 0;
  if (!Guard([&] {
        status = m_pSetScanParameterAdj(m_hDevice, brightness, contrast, curve, gamma, threshold, descreen, fading);
      }))
    return -1;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_GetCurScanLineNum(int *line, int *status) {
  if (!m_pGetCurScanLineNum || !m_hDevice || !line || !status) return -1;
  int raw = 0;
  if (!Guard([&] { raw = m_pGetCurScanLineNum(m_hDevice, line, status); })) return -1;
  return raw;
}

int CLLDVastel::DevMon_GetCurTransferSize(int *total, int *done) {
  if (!m_pGetCurTransferSize || !m_hDevice || !total || !done) return -1;
  int raw = 0;
  if (!Guard([&] { raw = m_pGetCurTransferSize(m_hDevice, total, done); })) return -1;
  return raw;
}

int CLLDVastel::DevMon_CancelScan() {
  if (!m_pCancelScan || !m_hDevice) return -1;
  int status = 0;
  if (!Guard([&] { status = m_pCancelScan(m_hDevice); })) return -1;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_GetLLDError() {
  if (!m_pGetLastError || !m_hDevice) return -1;
  int status = 0;
  if (!Guard([&] { status = m_pGetLastError(m_hDevice); })) return -1;
  return LldResultMap(status);
}

int CLLDVastel::DevMon_CheckConnect(int kind, void *argument) {
  if (!m_pCheckConnect) return -1;
  int raw = 0;
  if (!Guard([&] { raw = m_pCheckConnect(kind, argument); })) return -1;
  return raw;
}
