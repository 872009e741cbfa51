// The low-level driver binding of the push job. Every driver call is guarded: a fault inside the
// driver becomes -1 and the manager carries on.
#include "scanner.h"

#include <cstdio>
#include <cstring>

#include "paths.h"
#include "rgb_rows.h"
#include "winplat/guard.h"

namespace {

constexpr int kFlatbedMaxWidth = 10205;
constexpr int kFlatbedMaxHeight = 14031;

// The driver's answer, or -1 when the call faulted.
template <class F>
int Guarded(F &&call) {
  int result = -1;
  if (!winplat::GuardedCall([&] { result = call(); })) return -1;
  return result;
}

void Debug(const char *fmt, int value) {
  char line[96];
  snprintf(line, sizeof line, fmt, value);
  OutputDebugStringA(line);
}

template <class T>
bool Bind(HMODULE module, const char *name, T *slot) {
  *slot = reinterpret_cast<T>(GetProcAddress(module, name));
  return *slot != nullptr;
}

}  // namespace

CScanner::~CScanner() { FreeLLD(); }

void CScanner::ClearGeometry() {
  m_nLinesRead = m_nPageLines = m_nRowBytes = m_nPixelsPerLine = m_nBitsPerPixel = m_nXResolution = 0;
  m_nDeviceLineBytes = 0;
}

void CScanner::FreeLLD() {
  if (!m_hLLD) return;
  DevMon_Close();
  FreeLibrary(m_hLLD);
  m_hLLD = nullptr;
  m_pOpen = m_pOpenC = nullptr;
  m_pClose = m_pStartScan = m_pAbortScan = m_pGetNextPushStatus = nullptr;
  m_pSetScanParameterAdj = nullptr;
  m_pSetScanParameter = nullptr;
  m_pGetScanParameter = nullptr;
  m_pReadScanData = nullptr;
  m_pGetCurScanLineNum = nullptr;
  m_pGetCurTransferSize = nullptr;
}

int CScanner::LoadLLD(LPCWSTR libraryPath) {
  FreeLLD();
  HMODULE module = libraryPath ? LoadLibraryW(libraryPath) : nullptr;
  if (!module) {
    OutputDebugStringA("can not init Devmon interfaces\n");
    return -3;
  }
  bool all = Bind(module, "ScanDrv_Open", &m_pOpen);
  all = Bind(module, "ScanDrv_Open_C", &m_pOpenC) && all;
  all = Bind(module, "ScanDrv_Close", &m_pClose) && all;
  all = Bind(module, "ScanDrv_SetScanParameterAdj", &m_pSetScanParameterAdj) && all;
  all = Bind(module, "ScanDrv_SetScanParameter", &m_pSetScanParameter) && all;
  all = Bind(module, "ScanDrv_GetScanParameter", &m_pGetScanParameter) && all;
  all = Bind(module, "ScanDrv_StartScan", &m_pStartScan) && all;
  all = Bind(module, "ScanDrv_ReadScanData", &m_pReadScanData) && all;
  all = Bind(module, "ScanDrv_AbortScan", &m_pAbortScan) && all;
  all = Bind(module, "ScanDrv_GetNextPushStatus", &m_pGetNextPushStatus) && all;
  all = Bind(module, "ScanDrv_GetCurScanLineNum", &m_pGetCurScanLineNum) && all;
  all = Bind(module, "ScanDrv_GetCurTransferSize", &m_pGetCurTransferSize) && all;
  m_hLLD = module;
  if (!all) {
    OutputDebugStringA("can not init Devmon interfaces\n");
    FreeLLD();
    return -3;
  }
  return 0;
}

int CScanner::DevMon_Open(const char *devicePath) {
  if (!m_hLLD) {
    OutputDebugStringA("error:m_hLLD = NULL\n");
    return -1;
  }
  DevMon_Close();
  // The path comes from outside: it must end inside its record.
  if (!devicePath || strnlen(devicePath, MAX_PATH) >= MAX_PATH) return -1;
  void *handle = nullptr;
  int result;
  if (g_bIsPlatformC) {
    OutputDebugStringA("CScanner:: DevMon_Open_C_()\n");
    result = Guarded([&] { return m_pOpenC(devicePath, &handle); });
  } else {
    result = Guarded([&] { return m_pOpen(devicePath, &handle); });
  }
  m_bOpened = result == 0;
  m_hDevice = m_bOpened ? handle : nullptr;
  ClearGeometry();
  return result;
}

int CScanner::DevMon_Close() {
  if (!m_bOpened) return 0;
  void *device = m_hDevice;
  int result = Guarded([&] { return m_pClose(device); });
  m_bOpened = 0;
  m_hDevice = nullptr;
  ClearGeometry();
  return result;
}

int CScanner::SetScanParameterEx(const ScanJobParam *job) {
  if (!m_hLLD || !m_bOpened || !job || job->xResolution <= 0 || job->yResolution <= 0) return -1;
  int brightness[4] = {}, contrast[4] = {}, curve[4] = {};
  void *device = m_hDevice;
  Guarded([&] { return m_pSetScanParameterAdj(device, brightness, contrast, curve, 18, 72, 0, 0); });
  int left = static_cast<int>(static_cast<int64_t>(job->left) * 1200 / job->xResolution);
  int top = static_cast<int>(static_cast<int64_t>(job->top) * 1200 / job->yResolution);
  int width = job->right, height = job->bottom;
  if (job->source == 0) {
    if (width > kFlatbedMaxWidth) width = kFlatbedMaxWidth;
    if (height > kFlatbedMaxHeight) height = kFlatbedMaxHeight;
  }
  return Guarded([&] {
    return m_pSetScanParameter(device, job->xResolution, job->yResolution, job->colorMode, left, top, left + width,
                               top + height, job->threshold, job->source);
  });
}

void CScanner::Abort() {
  void *device = m_hDevice;
  if (m_bOpened) Guarded([&] { return m_pAbortScan(device); });
}

int CScanner::DevMon_StartScan(ScanJobParam *job) {
  if (!m_hLLD || !m_bOpened || !job) return -3;
  int result = SetScanParameterEx(job);
  if (result != 0) {
    Debug("SetScanParameterEx fail:%d\n", result);
    Abort();
    return result;
  }
  void *device = m_hDevice;
  int pixels = 0, second = 0;
  result = Guarded([&] { return m_pGetScanParameter(device, &pixels, &second); });
  if (result != 0) {
    Abort();
    return result;
  }
  job->devicePixelsPerLine = pixels;
  job->deviceSecond = second;
  int bits;
  switch (job->colorMode) {
    case 0: bits = 1; break;
    case 1: bits = 8; break;
    case 2: bits = 24; break;
    default:
      Abort();
      return -1;
  }
  // The page is as long as the area the device was given: a flatbed request beyond the glass
  // delivers the glass's lines, not the requested ones.
  int bottom = job->source == 0 && job->bottom > kFlatbedMaxHeight ? kFlatbedMaxHeight : job->bottom;
  int64_t lines = static_cast<int64_t>(bottom) * job->yResolution / 1200;
  int64_t wanted = static_cast<int64_t>(job->right) * job->xResolution / 1200;
  if (pixels < wanted) wanted = pixels;
  int64_t rowBytes = ((bits * wanted + 31) / 32) * 4;
  int64_t deviceLine = (static_cast<int64_t>(pixels) * bits + 7) / 8;
  // A page whose rows could not be counted in an int is none the device can deliver.
  if (wanted <= 0 || lines <= 0 || rowBytes * lines > 0x7FFFFFFF || deviceLine > 0x7FFFFFFF) {
    Abort();
    return -1;
  }
  m_nBitsPerPixel = bits;
  m_nXResolution = job->xResolution;
  m_nPageLines = static_cast<int>(lines);
  m_nPixelsPerLine = static_cast<int>(wanted);
  m_nRowBytes = static_cast<int>(rowBytes);
  m_nDeviceLineBytes = static_cast<int>(deviceLine);
  m_nLinesRead = 0;
  m_line.assign(static_cast<size_t>(m_nDeviceLineBytes), 0);
  return Guarded([&] { return m_pStartScan(device); });
}

int CScanner::DevMon_ReadScanData(BYTE *buffer, int size, int *length, int *percent) {
  if (!m_hLLD || !m_bOpened || !buffer || !length || !percent || size <= 0) return -1;
  *length = 0;
  *percent = 0;
  if (m_nRowBytes <= 0) return -1;  // no page started
  if (m_nLinesRead >= m_nPageLines) {
    OutputDebugStringA("WIA_STATUS_END_OF_MEDIA \n");
    m_nLinesRead = 0;  // a further pushed page comes with the same parameters
    return 201;
  }
  int rows = size / m_nRowBytes;
  if (rows > m_nPageLines - m_nLinesRead) rows = m_nPageLines - m_nLinesRead;
  if (rows == 0) {
    Abort();
    ClearGeometry();
    return -1;
  }
  void *device = m_hDevice;
  const int lineBytes = m_nDeviceLineBytes;
  // A gray or black-and-white line that fits its row is read straight into it; a colour line is
  // turned into the row from the line buffer, and a longer line is cut at the row's end.
  const bool direct = lineBytes <= m_nRowBytes && m_nBitsPerPixel != 24;
  const size_t used = (static_cast<size_t>(m_nPixelsPerLine) * m_nBitsPerPixel + 7) / 8;  // image bytes of a row
  for (int r = 0; r < rows; ++r) {
    BYTE *row = buffer + static_cast<size_t>(r) * m_nRowBytes;
    BYTE *line = direct ? row : m_line.data();
    int got = 0;
    int result = Guarded([&] { return m_pReadScanData(device, line, lineBytes, &got); });
    // A line the driver delivers short is a failed read: no page is made up of stale bytes.
    if (result == 0 && got != lineBytes) result = -1;
    if (result != 0) {
      Abort();
      ClearGeometry();
      return result;
    }
    // The driver delivers red, green, blue; the bitmap holds blue, green, red.
    if (m_nBitsPerPixel == 24)
      SwapRedBlue(row, line, used);
    else if (!direct)
      std::memcpy(row, line, used);
    std::memset(row + used, 0, static_cast<size_t>(m_nRowBytes) - used);  // the padding
  }
  m_nLinesRead += rows;
  *length = rows * m_nRowBytes;
  *percent = static_cast<int>(static_cast<int64_t>(m_nLinesRead) * 100 / m_nPageLines);
  return 0;
}

int CScanner::DevMon_AbortScan() {
  if (!m_hLLD || !m_bOpened) return -3;
  void *device = m_hDevice;
  int result = Guarded([&] { return m_pAbortScan(device); });
  ClearGeometry();
  return result;
}

int CScanner::GetNextPushStatus() {
  if (!m_hLLD || !m_bOpened) return -1;
  void *device = m_hDevice;
  return Guarded([&] { return m_pGetNextPushStatus(device); });
}
