// The push job's binding of the low-level scanner driver: open, parameters, start, line reads,
// abort, close and the push status of further pages.
#pragma once

#include <vector>

#include "push_command.h"
#include "windows.h"

class CScanner {
 public:
  CScanner() = default;
  CScanner(const CScanner &) = delete;
  CScanner &operator=(const CScanner &) = delete;
  ~CScanner();

  // Loads the driver library and binds its twelve exports; -3 when the library or an export is
  // missing (nothing stays loaded then).
  int LoadLLD(LPCWSTR libraryPath);
  // Closes an open device and frees the library.
  void FreeLLD();
  // The driver's result (0 opened); -1 without a library.
  int DevMon_Open(const char *devicePath);
  // Sets the parameters, asks the device's line width and starts the page; 0 or the failure.
  int DevMon_StartScan(ScanJobParam *job);
  // Whole rows of the page bitmap into |buffer| (at most |size| bytes): 0 with the bytes and the
  // page's percent, 201 at the end of the page, or the failure (the page is then aborted).
  int DevMon_ReadScanData(BYTE *buffer, int size, int *length, int *percent);
  int DevMon_AbortScan();
  int DevMon_Close();
  // ScanDrv_GetNextPushStatus: 0 a further page waits, 13 not ready yet, else none.
  int GetNextPushStatus();

  // -1 without a library or an open device; else ScanDrv_SetScanParameter's result.
  int SetScanParameterEx(const ScanJobParam *job);

  bool IsLoaded() const { return m_hLLD != nullptr; }
  bool IsOpen() const { return m_bOpened != 0; }
  // The page bitmap of the started page.
  int PixelsPerLine() const { return m_nPixelsPerLine; }
  int PageLines() const { return m_nPageLines; }
  int BitsPerPixel() const { return m_nBitsPerPixel; }
  int RowBytes() const { return m_nRowBytes; }
  int XResolution() const { return m_nXResolution; }

 private:
  typedef int (*PFN_Open)(const char *, void **);
  typedef int (*PFN_Handle)(void *);
  typedef int (*PFN_SetScanParameterAdj)(void *, int *, int *, int *, int, int, int, int);
  typedef int (*PFN_SetScanParameter)(void *, int, int, int, int, int, int, int, int, int);
  typedef int (*PFN_GetScanParameter)(void *, int *, int *);
  typedef int (*PFN_ReadScanData)(void *, unsigned char *, int, int *);
  typedef int (*PFN_GetCurScanLineNum)(void *, int *, int *);
  typedef int (*PFN_GetCurTransferSize)(void *, int *, int *);

  void ClearGeometry();
  // The driver's abort without the checks (failure paths).
  void Abort();

  int m_nLinesRead = 0;
  int m_nPageLines = 0;
  int m_nRowBytes = 0;
  int m_nPixelsPerLine = 0;
  int m_nBitsPerPixel = 0;
  int m_nXResolution = 0;
  int m_nDeviceLineBytes = 0;
  HMODULE m_hLLD = nullptr;
  BYTE m_bOpened = 0;
  PFN_Open m_pOpen = nullptr;
  PFN_Open m_pOpenC = nullptr;
  PFN_Handle m_pClose = nullptr;
  PFN_SetScanParameterAdj m_pSetScanParameterAdj = nullptr;
  PFN_SetScanParameter m_pSetScanParameter = nullptr;
  PFN_GetScanParameter m_pGetScanParameter = nullptr;
  PFN_Handle m_pStartScan = nullptr;
  PFN_ReadScanData m_pReadScanData = nullptr;
  PFN_Handle m_pAbortScan = nullptr;
  PFN_Handle m_pGetNextPushStatus = nullptr;
  PFN_GetCurScanLineNum m_pGetCurScanLineNum = nullptr;  // bound only
  PFN_GetCurTransferSize m_pGetCurTransferSize = nullptr;  // bound only
  void *m_hDevice = nullptr;
  std::vector<BYTE> m_line;  // one device line
};
