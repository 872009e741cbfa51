// The push job's progress dialog: its thread, its dialog procedure and its reference count.
#include "progress_dlg.h"

#include "afx.h"
#include "commctrl.h"
#include "paths.h"

namespace {

constexpr UINT kCancelText = 8010;
constexpr UINT kCancellingText = 8013;
// Asks the dialog's own thread to end the dialog.
constexpr UINT kEndMessage = WM_APP + 0x106;
// Passed to EndDialog on both ways out; ThreadProc ignores the value.
constexpr INT_PTR kEndResult = 8;

// Takes the title from the profile section of the remembered language. A missing entry, or a
// profile path that does not fit, gives an empty title.
void SetPushTitle(HWND hwnd) {
  WCHAR ini[MAX_PATH] = {};
  WCHAR title[MAX_PATH] = {};
  if (GetIniFilePath(ini)) GetPrivateProfileStringW(GetLanguageName(), u"Push UI Title", u"", title, MAX_PATH, ini);
  SetWindowTextW(hwnd, title);
}

void SetTextFromString(HWND hwnd, HINSTANCE resources, UINT id) {
  WCHAR text[256] = {};
  LoadStringW(resources, id, text, 256);
  SetWindowTextW(hwnd, text);
}

// On a desktop 1920 wide, a dialog 400 wide gets its left edge at 760.
void CentreOnDesktop(HWND hwnd) {
  RECT desk, rc;
  GetWindowRect(GetDesktopWindow(), &desk);
  GetWindowRect(hwnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  SetWindowPos(hwnd, nullptr, desk.left + (desk.right - desk.left - w) / 2, desk.top + (desk.bottom - desk.top - h) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CProgressDlg::CProgressDlg() {
  m_hReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!m_hReady) return;
  // Fetched before the thread starts, because both the dialog template and the button texts are
  // loaded from it over there.
  m_hResources = AfxGetResourceHandle();
  m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, &m_threadId);
  if (m_hThread) {
    // Until the dialog is up or its thread has given up, keep this thread's windows alive.
    HANDLE waits[2] = {m_hReady, m_hThread};
    // The ready event comes from WM_INITDIALOG. The thread handle is waited on as well, because a
    // dialog that cannot be created sets no event and its thread just ends. Any other result means
    // that messages have arrived: they are dispatched and the wait goes on.
    for (;;) {
      const DWORD r = MsgWaitForMultipleObjects(2, waits, FALSE, INFINITE, QS_ALLINPUT);
      if (r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED) break;
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  CloseHandle(m_hReady);
  m_hReady = nullptr;
}

CProgressDlg::~CProgressDlg() {
  // Closing the handle does not stop the thread; Release has already dealt with that.
  if (m_hThread) CloseHandle(m_hThread);
}

DWORD WINAPI CProgressDlg::ThreadProc(LPVOID param) {
  auto *self = static_cast<CProgressDlg *>(param);
  DialogBoxParamW(self->m_hResources, MAKEINTRESOURCEW(IDD), nullptr, DialogProc, reinterpret_cast<LPARAM>(self));
  return 0;
}

STDMETHODIMP CProgressDlg::QueryInterface(REFIID riid, void **ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown)) {
    *ppv = static_cast<IUnknown *>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CProgressDlg::AddRef() { return static_cast<ULONG>(++m_cRef); }

// Drops one reference; the last one ends the dialog and deletes the object. How it ends depends on
// the calling thread, because the dialog's own thread cannot wait for itself to finish.
STDMETHODIMP_(ULONG) CProgressDlg::Release() {
  const LONG count = --m_cRef;
  if (count > 0) return static_cast<ULONG>(count);
  OutputDebugStringW(u"End Progress Dialog");
  if (m_hThread) {
    if (GetCurrentThreadId() == m_threadId) {
      // Released from inside the dialog: the window forgets the object and goes; the thread
      // ends on its own.
      if (m_hWnd) {
        // The object is deleted below while the window may still get messages. With the pointer
        // cleared, DialogProc sees null and leaves the object alone.
        SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        EndDialog(m_hWnd, kEndResult);
      }
      m_hWnd = nullptr;
    } else {
      // The dialog's thread ends the dialog; the object goes only once nothing of it runs.
      if (m_hWnd) PostMessageW(m_hWnd, kEndMessage, 0, 0);
      // The dialog procedure works on this object until the thread ends, so deleting it earlier
      // would pull it away from under a running handler.
      WaitForSingleObject(m_hThread, INFINITE);
    }
  }
  delete this;
  return 0;
}

void CProgressDlg::UpdatePageCount() {
  WCHAR text[16];
  wsprintfW(text, u"%d", m_nPageCount);
  OutputDebugStringW(text);
  if (m_hWnd) SetDlgItemTextW(m_hWnd, IDC_PAGES, text);
}

INT_PTR CALLBACK CProgressDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it, and again after a Release from inside the dialog, so
  // the other cases test it first.
  auto *self = reinterpret_cast<CProgressDlg *>(GetWindowLongPtrW(hwnd, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      self = reinterpret_cast<CProgressDlg *>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      // Set before the event is signalled, so that the window handle is there when the constructor
      // returns.
      self->m_hWnd = hwnd;
      SetPushTitle(hwnd);
      SetTextFromString(GetDlgItem(hwnd, IDCANCEL), self->m_hResources, kCancelText);
      SetDlgItemInt(hwnd, IDC_PAGES, static_cast<UINT>(self->m_nPageCount), TRUE);
      SendDlgItemMessageW(hwnd, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
      SetEvent(self->m_hReady);
      CentreOnDesktop(hwnd);
      SetForegroundWindow(hwnd);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != IDCANCEL || !self) return FALSE;
      // Cancel just raises the count and changes the button text. The dialog stays up until the
      // last Release.
      ++self->m_nCancel;
      SetTextFromString(GetDlgItem(hwnd, IDCANCEL), self->m_hResources, kCancellingText);
      return TRUE;
    case WM_SYSCOMMAND:
      // At 100 percent the job is saving: the close box does nothing.
      return (wParam & 0xFFF0) == SC_CLOSE && self && self->m_nPercent == 100;
    case kEndMessage:
      // Cleared before the window goes, so that later window calls through the object are skipped.
      if (self) self->m_hWnd = nullptr;
      EndDialog(hwnd, kEndResult);
      return TRUE;
    default:
      return FALSE;
  }
}
