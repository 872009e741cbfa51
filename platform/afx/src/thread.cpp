// CWinThread: threads started by the framework, the message loop with idle processing, and
// message pre-translation.
#include "afx_private.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

namespace {

unsigned WINAPI ThreadEntry(void *param) {
  auto *thread = static_cast<CWinThread *>(param);
  afx::ThreadState &ts = afx::Thread();
  ts.moduleState = thread->m_pModuleState;
  ts.thread = thread;
  // The thread starts with its application's main window as its own.
  CWinApp *app = AfxGetApp();
  if (!thread->m_pMainWnd && app && app != thread && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
    thread->m_pMainWnd = app->m_pMainWnd;
  UINT code;
  if (thread->m_pfnThreadProc) {
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else if (!thread->InitInstance()) {
    if (thread->m_pMainWnd && thread->m_pMainWnd->m_hWnd) thread->m_pMainWnd->DestroyWindow();
    code = static_cast<UINT>(thread->ExitInstance());
  } else {
    code = static_cast<UINT>(thread->Run());
  }
  afx::DeleteTempMaps();
  ts.thread = nullptr;
  if (thread->m_bAutoDelete) thread->Delete();
  return code;
}

}  // namespace

CWinThread::CWinThread()
    : m_pMainWnd(nullptr),
      m_pActiveWnd(nullptr),
      m_bAutoDelete(TRUE),
      m_hThread(nullptr),
      m_nThreadID(0),
      m_pThreadParams(nullptr),
      m_pfnThreadProc(nullptr),
      m_pModuleState(AfxGetModuleState()) {}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : CWinThread() {
  m_pfnThreadProc = pfnThreadProc;
  m_pThreadParams = pParam;
}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  unsigned id = 0;
  // Made suspended, so that the handle and id are stored before the thread can end.
  uintptr_t handle = _beginthreadex(lpSecurityAttrs, nStackSize, ThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!handle) return FALSE;
  m_hThread = reinterpret_cast<HANDLE>(handle);
  m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

DWORD CWinThread::SuspendThread() {
  AfxTrace(_T("CWinThread::SuspendThread is not supported\n"));
  return static_cast<DWORD>(-1);
}

BOOL CWinThread::InitInstance() { return FALSE; }

CWnd *CWinThread::GetMainWnd() { return m_pMainWnd; }

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

int CWinThread::ExitInstance() { return static_cast<int>(AfxGetCurrentMessage()->wParam); }

LRESULT CWinThread::ProcessWndProcException(CException *e, const MSG *pMsg) {
  if (pMsg && pMsg->message == WM_CREATE) return -1;
  if (pMsg && pMsg->message == WM_PAINT) ::ValidateRect(pMsg->hwnd, nullptr);
  if (e) {
    TCHAR text[256];
    if (e->GetErrorMessage(text, _countof(text))) AfxTrace(_T("Exception in a message handler: %s\n"), text);
  }
  return 0;
}

BOOL CWinThread::PumpMessage() {
  MSG &msg = afx::Thread().msgCur;
  if (!::GetMessageW(&msg, nullptr, 0, 0)) return FALSE;
  if (msg.message != WM_KICKIDLE && !PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG *pMsg) {
  afx::ThreadState &ts = afx::Thread();
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    if (ts.ptCursorLast.x == pMsg->pt.x && ts.ptCursorLast.y == pMsg->pt.y && ts.nMsgLast == pMsg->message)
      return FALSE;
    ts.ptCursorLast = pMsg->pt;
    ts.nMsgLast = pMsg->message;
    return TRUE;
  }
  // Painting and caret blinks do not change what idle processing looks at.
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) return TRUE;
  afx::DeleteTempMaps();
  return FALSE;
}

int CWinThread::Run() {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  MSG &msg = afx::Thread().msgCur;
  for (;;) {
    while (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(idleCount++)) idle = FALSE;
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&msg)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::DispatchThreadMessageEx(MSG *pMsg) {
  for (const AFX_MSGMAP *map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY *e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      bool match = pMsg->message < 0xC000 ? e->nMessage == pMsg->message && e->nCode == 0 && e->nID == 0
                                          : e->nMessage == 0xC000 && *reinterpret_cast<UINT *>(e->nSig) == pMsg->message;
      if (!match) continue;
      auto handler = reinterpret_cast<void (CCmdTarget::*)(WPARAM, LPARAM)>(e->pfn);
      (this->*handler)(pMsg->wParam, pMsg->lParam);
      return TRUE;
    }
  }
  return FALSE;
}

namespace {

// Window messages are offered to the windows from their target up to the main window.
BOOL PreTranslateWindowMessage(MSG *pMsg) {
  CWnd *main = AfxGetMainWnd();
  if (CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, pMsg)) return TRUE;
  // A message of a modeless window outside the main window: the main window has a last look.
  if (main && pMsg->hwnd) {
    CWnd *wnd = CWnd::FromHandle(pMsg->hwnd);
    if (wnd->GetTopLevelParent() != main) return main->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

// The thread's pre-translation; without a thread object (no application), the windows'.
BOOL PreTranslate(MSG *pMsg) {
  if (CWinThread *thread = AfxGetThread()) return thread->PreTranslateMessage(pMsg);
  return PreTranslateWindowMessage(pMsg);
}

}  // namespace

BOOL CWinThread::PreTranslateMessage(MSG *pMsg) {
  if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg)) return TRUE;
  return PreTranslateWindowMessage(pMsg);
}

CWinThread *AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return nullptr;
  auto *thread = new CWinThread(pfnThreadProc, pParam);
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    thread->Delete();
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

CWinThread *AFXAPI AfxBeginThread(CRuntimeClass *pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto *thread = static_cast<CWinThread *>(pThreadClass->CreateObject());
  if (!thread) return nullptr;
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    thread->Delete();
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete) {
  afx::ThreadState &ts = afx::Thread();
  CWinThread *thread = ts.thread;
  afx::DeleteTempMaps();
  ts.thread = nullptr;
  if (thread && bDelete) thread->Delete();
  _endthreadex(nExitCode);
}

MSG *AFXAPI AfxGetCurrentMessage() { return &afx::Thread().msgCur; }

BOOL AFXAPI AfxPumpMessage() {
  if (CWinThread *thread = AfxGetThread()) return thread->PumpMessage();
  MSG &msg = afx::Thread().msgCur;
  if (!::GetMessageW(&msg, nullptr, 0, 0)) return FALSE;
  if (msg.message != WM_KICKIDLE && !PreTranslate(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return TRUE;
}

void AFXAPI AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

BOOL AFXAPI AfxIsIdleMessage(MSG *pMsg) {
  CWinThread *thread = AfxGetThread();
  if (thread) return thread->IsIdleMessage(pMsg);
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118 && pMsg->message != WM_MOUSEMOVE;
}
