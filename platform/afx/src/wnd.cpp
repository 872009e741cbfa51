// CWnd: attaching objects to windows, subclassing, creation through the CBT hook, destruction,
// and the window procedure every attached window runs.
#include "afx_private.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  afx::ThreadState &ts = afx::Thread();
  if (code == HCBT_CREATEWND && ts.wndInit) {
    CWnd *pWnd = ts.wndInit;
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    ts.wndInit = nullptr;
    if (pWnd->Attach(hWnd)) {
      pWnd->PreSubclassWindow();
      auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
      if (old != &AfxWndProc) *pWnd->GetSuperWndProcAddr() = old;
    }
  }
  return CallNextHookEx(ts.cbtHook, code, wParam, lParam);
}

// A pop-up dialog that WM_INITDIALOG left hidden, unmoved and owned by a disabled window (or by
// none) is centred, as the framework centres modal dialogs.
void PostInitDialog(CWnd *pWnd, const RECT &rectOld, DWORD styleOld) {
  if (styleOld & WS_VISIBLE) return;
  if (pWnd->GetStyle() & (WS_VISIBLE | WS_CHILD)) return;
  RECT rect;
  pWnd->GetWindowRect(&rect);
  if (rectOld.left != rect.left || rectOld.top != rect.top) return;
  HWND owner = ::GetWindow(pWnd->m_hWnd, GW_OWNER);
  if (owner && ::IsWindowEnabled(owner)) return;
  if (!pWnd->CheckAutoCenter()) return;
  pWnd->CenterWindow();
}

LRESULT CallWndProc(CWnd *pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  afx::ThreadState &ts = afx::Thread();
  MSG oldState = ts.lastSentMsg;
  ts.lastSentMsg.hwnd = hWnd;
  ts.lastSentMsg.message = nMsg;
  ts.lastSentMsg.wParam = wParam;
  ts.lastSentMsg.lParam = lParam;
  AFX_MANAGE_STATE(pWnd->m_pModuleState);
  LRESULT lResult = 0;
  try {
    RECT rectOld{};
    DWORD styleOld = 0;
    if (nMsg == WM_INITDIALOG) {
      pWnd->GetWindowRect(&rectOld);
      styleOld = pWnd->GetStyle();
    }
    lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    if (nMsg == WM_INITDIALOG) PostInitDialog(pWnd, rectOld, styleOld);
  } catch (CException *e) {
    CWinThread *thread = AfxGetThread();
    lResult = thread ? thread->ProcessWndProcException(e, &ts.lastSentMsg) : 0;
    e->Delete();
  }
  ts.lastSentMsg = oldState;
  return lResult;
}

}  // namespace

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_QUERYAFXWNDPROC) return 1;
  CWnd *pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd || pWnd->m_hWnd != hWnd) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  return CallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

WNDPROC AFXAPI AfxGetAfxWndProc() { return &AfxWndProc; }

namespace afx {

void HookWindowCreate(CWnd *pWnd) {
  ThreadState &ts = Thread();
  if (ts.cbtDepth++ == 0) ts.cbtHook = SetWindowsHookExW(WH_CBT, CbtFilterHook, nullptr, GetCurrentThreadId());
  ts.wndInit = pWnd;
}

bool UnhookWindowCreate() {
  ThreadState &ts = Thread();
  bool used = ts.wndInit == nullptr;
  ts.wndInit = nullptr;
  if (ts.cbtDepth > 0 && --ts.cbtDepth == 0 && ts.cbtHook) {
    UnhookWindowsHookEx(ts.cbtHook);
    ts.cbtHook = nullptr;
  }
  return used;
}

}  // namespace afx

CWnd::CWnd()
    : m_hWnd(nullptr), m_pfnSuper(nullptr), m_nFlags(0), m_nModalResult(0), m_pModuleState(AfxGetModuleState()) {}

CWnd::CWnd(HWND hWnd) noexcept
    : m_hWnd(hWnd), m_pfnSuper(nullptr), m_nFlags(0), m_nModalResult(0), m_pModuleState(nullptr) {}

CWnd::~CWnd() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    AfxTrace(_T("CWnd::~CWnd: destroying a window still attached\n"));
    DestroyWindow();
  }
  if (m_hWnd) Detach();
}

BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew) return FALSE;
  if (!afx::PermanentWindows().Set(hWndNew, this)) return FALSE;
  if (m_hWnd && m_hWnd != hWndNew) afx::PermanentWindows().Remove(m_hWnd, this);
  m_hWnd = hWndNew;
  m_pModuleState = AfxGetModuleState();
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) afx::PermanentWindows().Remove(h, this);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  WNDPROC *super = GetSuperWndProcAddr();
  if (!*super && old != &AfxWndProc) *super = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd *pParent) {
  if (!pParent) return FALSE;
  HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  WNDPROC *super = GetSuperWndProcAddr();
  if (*super) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
  *super = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW &cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  return cs.lpszClass != nullptr;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCTW cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  afx::HookWindowCreate(this);
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  if (!afx::UnhookWindowCreate()) PostNcDestroy();  // failed before the window existed
  return hWnd != nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                    CWnd *pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                  UINT nID, CCreateContext *pContext) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  if (FromHandlePermanent(m_hWnd) != this) return ::DestroyWindow(m_hWnd);  // a temporary object keeps its handle
  HWND hWnd = m_hWnd;
  BOOL result = ::DestroyWindow(hWnd);
  // WM_NCDESTROY detached the object (and may have deleted it); a window of another thread
  // is not destroyed from here.
  return result;
}

void CWnd::OnNcDestroy() {
  if (CWinThread *thread = AfxGetThread()) {
    if (thread->m_pMainWnd == this) {
      if (!AfxGetModuleState()->m_bDLL) AfxPostQuitMessage(0);
      thread->m_pMainWnd = nullptr;
    }
    if (thread->m_pActiveWnd == this) thread->m_pActiveWnd = nullptr;
  }
  // Default processing, then the window gets its own procedure back and loses its object.
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
  Default();
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == proc) {
    WNDPROC super = *GetSuperWndProcAddr();
    if (super) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
  }
  Detach();
  PostNcDestroy();
}
