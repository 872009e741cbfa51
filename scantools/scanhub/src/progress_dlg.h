// The push job's progress dialog (page count, status text, bar, Cancel). It runs on a thread of
// its own and is shared by reference count; the last Release ends it.
#pragma once

#include <atomic>

#include "unknwn.h"
#include "windows.h"

class CProgressDlg final : public IUnknown {
 public:
  // Starts the dialog thread and returns when the dialog is ready, or when it could not be made
  // (m_hWnd null then; window operations on it do nothing).
  CProgressDlg();
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  // At zero: "End Progress Dialog", EndDialog(8), waits for the dialog thread, deletes.
  STDMETHODIMP_(ULONG) Release() override;
  // Shows m_nPageCount in 8009.
  void UpdatePageCount();

  enum { IDD = 8002, IDC_STATUS = 8005, IDC_PROGRESS = 8006, IDC_PAGES = 8009, IDC_LABEL = 8010 };

  HWND m_hWnd = nullptr;
  std::atomic<LONG> m_nCancel{0};
  std::atomic<int> m_nPercent{0};
  int m_nPageCount = 0;

 private:
  ~CProgressDlg();
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static DWORD WINAPI ThreadProc(LPVOID param);

  std::atomic<LONG> m_cRef{1};
  HANDLE m_hReady = nullptr;
  HANDLE m_hThread = nullptr;
  HINSTANCE m_hResources = nullptr;  // the language library the dialog comes from
  DWORD m_threadId = 0;
};
