// The push job's scan thread: each page from the driver becomes a bitmap-file stream that the job's
// transfer callback saves; every step is reported to it.
#pragma once

#include <atomic>

#include "push_command.h"
#include "scanner.h"
#include "windows.h"

class CScanUtility {
 public:
  CScanUtility() = default;
  CScanUtility(const CScanUtility &) = delete;
  CScanUtility &operator=(const CScanUtility &) = delete;
  // Cancels a running scan thread, waits for it, then closes the device and frees the driver.
  ~CScanUtility();

  // Loads the driver of the manager's folder and prefix; a failure shows at the open.
  void Load();
  // Starts the scan thread (2 MB stack) on a copy of the job; FALSE when it could not start.
  BOOL StartScanThread(const ScanJobParam *job);
  // Waits for the scan thread; WAIT_OBJECT_0 when it has ended (or none was started).
  DWORD WaitForScanThread(DWORD milliseconds = INFINITE);
  HANDLE ScanThread() const { return m_hThread; }
  BOOL IsRunning() const { return m_bRunning.load(); }

  // The job on the calling thread: its code (0 done, 202 cancelled, or the failure).
  int Scan(ScanJobParam *job);
  // FALSE only when the save folder's volume reports less free space than twice a 1200-dpi page
  // of the job's area plus 300 MB.
  static BOOL HasEnoughDiskSpace(const ScanJobParam *job);

  CScanner &Scanner() { return m_scanner; }

 private:
  static DWORD WINAPI ScanThreadProc(LPVOID param);
  int ScanPages(ScanJobParam *job, BYTE *buffer, size_t bufferSize);

  HANDLE m_hThread = nullptr;
  CScanner m_scanner;
  DWORD m_dwThreadId = 0;
  std::atomic<bool> m_bCancel{false};
  std::atomic<bool> m_bRunning{false};
};
