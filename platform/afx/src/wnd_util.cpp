// CWnd helpers: text into strings, styles, relatives, centring, scroll information and
// messages to descendants.
#include "afx_private.h"

#define WM_QUERYCENTERWND 0x036B

namespace {

HWND ParentOwner(HWND hWnd) {
  return (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hWnd) : ::GetWindow(hWnd, GW_OWNER);
}

BOOL ModifyLong(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, index));
  DWORD newStyle = (style & ~dwRemove) | dwAdd;
  if (style == newStyle) return FALSE;
  ::SetWindowLongW(hWnd, index, static_cast<LONG>(newStyle));
  if (nFlags)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

}  // namespace

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::GetWindowText(CString &rString) const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  if (n <= 0) {
    rString.Empty();
    return;
  }
  int got = ::GetWindowTextW(m_hWnd, rString.GetBuffer(n), n + 1);
  rString.ReleaseBuffer(got > 0 ? got : 0);
}

int CWnd::GetDlgItemText(int nID, CString &rString) const {
  HWND item = ::GetDlgItem(m_hWnd, nID);
  rString.Empty();
  if (!item) return 0;
  CWnd(item).GetWindowText(rString);
  return rString.GetLength();
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}

CWnd *CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) == nID) {
      if (!bOnlyPerm || FromHandlePermanent(child)) return bOnlyPerm ? FromHandlePermanent(child) : FromHandle(child);
    }
    if (::GetWindow(child, GW_CHILD)) {
      CWnd temp(child);
      CWnd *found = temp.GetDescendantWindow(nID, bOnlyPerm);
      temp.m_hWnd = nullptr;
      if (found) return found;
    }
  }
  return nullptr;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (bOnlyPerm) {
      if (CWnd *wnd = FromHandlePermanent(child)) wnd->SendMessage(message, wParam, lParam);
    } else {
      ::SendMessageW(child, message, wParam, lParam);
    }
    if (bDeep && ::GetWindow(child, GW_CHILD)) {
      CWnd temp(child);
      temp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      temp.m_hWnd = nullptr;
    }
  }
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
  if (GetExStyle() & WS_EX_LAYOUTRTL) CRect::SwapLeftRight(lpRect);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
  if (GetExStyle() & WS_EX_LAYOUTRTL) CRect::SwapLeftRight(lpRect);
}

CWnd *CWnd::GetTopLevelParent() const {
  if (!m_hWnd) return nullptr;
  HWND top = m_hWnd;
  for (HWND up; (up = ParentOwner(top)) != nullptr;) top = up;
  return FromHandle(top);
}

CWnd *CWnd::GetParentOwner() const {
  if (!m_hWnd) return nullptr;
  HWND parent = m_hWnd;
  for (HWND up; (::GetWindowLongW(parent, GWL_STYLE) & WS_CHILD) && (up = ::GetParent(parent)) != nullptr;) parent = up;
  return FromHandle(parent);
}

void CWnd::CenterWindow(CWnd *pAlternateOwner) {
  DWORD style = GetStyle();
  HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
  if (!pAlternateOwner) {
    center = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if (center)
      if (HWND alternate = reinterpret_cast<HWND>(::SendMessageW(center, WM_QUERYCENTERWND, 0, 0))) center = alternate;
  }
  CRect dlg;
  GetWindowRect(&dlg);
  CRect area, target;
  if (!(style & WS_CHILD)) {
    if (center) {
      DWORD centerStyle = static_cast<DWORD>(::GetWindowLongW(center, GWL_STYLE));
      if (!(centerStyle & WS_VISIBLE) || (centerStyle & WS_MINIMIZE)) center = nullptr;
    }
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!center) {
      CWnd *main = AfxGetMainWnd();
      ::GetMonitorInfoW(::MonitorFromWindow(main ? main->m_hWnd : nullptr, MONITOR_DEFAULTTOPRIMARY), &mi);
      target = mi.rcWork;
      area = mi.rcWork;
    } else {
      ::GetWindowRect(center, &target);
      ::GetMonitorInfoW(::MonitorFromWindow(center, MONITOR_DEFAULTTONEAREST), &mi);
      area = mi.rcWork;
    }
  } else {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &area);
    if (!center) center = parent;
    ::GetClientRect(center, &target);
    ::MapWindowPoints(center, parent, reinterpret_cast<LPPOINT>(&target), 2);
  }
  int x = (target.left + target.right) / 2 - dlg.Width() / 2;
  int y = (target.top + target.bottom) / 2 - dlg.Height() / 2;
  if (x + dlg.Width() > area.right) x = area.right - dlg.Width();
  if (x < area.left) x = area.left;
  if (y + dlg.Height() > area.bottom) y = area.bottom - dlg.Height();
  if (y < area.top) y = area.top;
  SetWindowPos(nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  if (!lpScrollInfo) return FALSE;
  lpScrollInfo->cbSize = sizeof(*lpScrollInfo);
  ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
  return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) {
  if (!lpScrollInfo) return FALSE;
  lpScrollInfo->cbSize = sizeof(*lpScrollInfo);
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::GetScrollLimit(int nBar) {
  SCROLLINFO info{};
  if (!GetScrollInfo(nBar, &info, SIF_RANGE | SIF_PAGE)) return 0;
  int limit = info.nMax - (info.nPage > 0 ? static_cast<int>(info.nPage) - 1 : 0);
  return limit > info.nMin ? limit : info.nMin;
}

HWND AFXAPI AfxGetSafeOwner(CWnd *pParent, HWND *pWndTop) {
  HWND parent = pParent ? pParent->m_hWnd : nullptr;
  HWND hWnd = parent;
  if (!hWnd) {
    CWnd *main = AfxGetMainWnd();
    hWnd = main ? main->m_hWnd : nullptr;
  }
  // A pop-up cannot be owned by a child window.
  while (hWnd && (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  HWND top = hWnd;
  for (HWND up = hWnd; up; up = ::GetParent(up)) top = up;
  if (!parent && hWnd) hWnd = ::GetLastActivePopup(hWnd);
  if (pWndTop) {
    if (top && ::IsWindowEnabled(top) && top != hWnd) {
      *pWndTop = top;
      ::EnableWindow(top, FALSE);
    } else {
      *pWndTop = nullptr;
    }
  }
  return hWnd;
}
