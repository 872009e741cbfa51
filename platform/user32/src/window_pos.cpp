// Window placement: SetWindowPos with its messages, MoveWindow, ShowWindow, minimise/maximise,
// window placement records, and the rectangles of a window.
#include <algorithm>

#include "user_private.h"

using namespace user32;

namespace user32 {
// Activates another window when |hwnd| stops being the active one (focus.cpp).
void ActivateOtherWindow(HWND hwnd);
}  // namespace user32

namespace {

constexpr int kIconicX = -32000;
constexpr int kIconicY = -32000;

// Logical x (as the caller sees it) of a physical rectangle in a mirrored parent.
int LogicalLeft(const Window *parent, const RECT &r) {
  if (parent && parent != &Desktop() && IsMirrored(parent)) return Width(parent->client) - r.right;
  return r.left;
}

RECT PhysicalRect(const Window *parent, int x, int y, int cx, int cy) {
  if (parent && parent != &Desktop() && IsMirrored(parent)) {
    int pw = Width(parent->client);
    return RECT{pw - x - cx, y, pw - x, y + cy};
  }
  return RECT{x, y, x + cx, y + cy};
}

// The rectangle of a maximised window: the work area with the frame outside it.
RECT MaximizedRect(const Window *w) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT client = DefaultClientRect(work, w->style, w->exStyle, false);
  int dx = client.left - work.left, dyBottom = work.bottom - client.bottom;
  return RECT{work.left - dx, work.top - dyBottom, work.right + dx, work.bottom + dyBottom};
}

BOOL SetWindowPosHere(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  WINDOWPOS wp{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  RECT oldRect, oldClient;
  bool wasVisible, child;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    oldRect = w->rect;
    oldClient = w->client;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    child = !IsTopLevel(*w);
    if (uFlags & SWP_NOMOVE) {
      wp.x = LogicalLeft(w->parent, oldRect);
      wp.y = oldRect.top;
    }
    if (uFlags & SWP_NOSIZE) {
      wp.cx = Width(oldRect);
      wp.cy = Height(oldRect);
    }
    if (wasVisible) wp.flags &= ~SWP_SHOWWINDOW;
    if (!wasVisible) wp.flags &= ~SWP_HIDEWINDOW;
    if (child) wp.flags |= SWP_NOACTIVATE;
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) SendMessageW(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;

  RECT newRect;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    newRect = PhysicalRect(w->parent, wp.x, wp.y, wp.cx, wp.cy);
  }
  bool sized = Width(newRect) != Width(oldRect) || Height(newRect) != Height(oldRect);
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  RECT newClient = oldClient;
  OffsetRect(&newClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.rgrc[2] = oldClient;
    params.lppos = &wp;
    SendMessageW(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    newClient = params.rgrc[0];
  }

  bool visibleNow;
  bool topLevel;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    topLevel = IsTopLevel(*w);
    if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient)) wp.flags |= kSwpNoClientSize;
    if (newClient.left == oldClient.left && newClient.top == oldClient.top) wp.flags |= kSwpNoClientMove;
    PlaceWindowLocked(w, newRect, newClient);
    if (!(wp.flags & SWP_NOZORDER) && w->parent) {
      HWND after = wp.hwndInsertAfter;
      if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      if (after != hWnd) LinkWindowLocked(w, w->parent, after);
    }
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    visibleNow = (w->style & WS_VISIBLE) != 0;
    const bool changed = sized || moved || (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
    if (!(wp.flags & SWP_NOREDRAW) && changed) {
      if (visibleNow) {
        InvalidateFrameLocked(w);
        InvalidateLocked(w, nullptr, true, true);
      } else {
        SetNeedsPaintLocked(w, false);
      }
      // What the window covered before shows its parent again.
      if (child && wasVisible && w->parent && (sized || moved || (wp.flags & SWP_HIDEWINDOW))) {
        // Both in the parent's client coordinates.
        RECT uncovered = oldRect;
        InvalidateLocked(w->parent, &uncovered, true, true);
      }
    }
  }
  if ((wp.flags & SWP_HIDEWINDOW) && topLevel && GetActiveWindow() == hWnd) ActivateOtherWindow(hWnd);
  if (!(wp.flags & SWP_NOACTIVATE) && topLevel && visibleNow) {
    DWORD exStyle = static_cast<DWORD>(GetWindowLongW(hWnd, GWL_EXSTYLE));
    if (!(exStyle & WS_EX_NOACTIVATE) && GetActiveWindow() != hWnd) ActivateWindow(hWnd, false);
  }
  SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (topLevel) PublishTopLevelWindows();
  return TRUE;
}

bool OnOtherThread(HWND hwnd, bool *foreign) {
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hwnd);
  *foreign = !w && IsForeignHandle(hwnd);
  return w && w->threadId != GetCurrentThreadId();
}

BOOL ShowWindowHere(HWND hWnd, int nCmdShow) {
  bool wasVisible, child, minimized, maximized;
  RECT normal;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    child = (w->style & WS_CHILD) != 0;
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
    normal = w->normalRect;
  }
  UINT swp = SWP_NOSIZE | SWP_NOMOVE;
  bool show = true, activate = !child, restore = false, minimize = false, maximize = false;
  switch (nCmdShow) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      show = false;
      activate = false;
      swp |= SWP_NOZORDER;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
      activate = false;
      minimize = true;
      break;
    case SW_SHOWMINIMIZED:
      minimize = true;
      break;
    case SW_SHOWMAXIMIZED:
      maximize = true;
      break;
    case SW_SHOWNA:
      activate = false;
      swp |= SWP_NOZORDER;
      break;
    case SW_SHOWNOACTIVATE:
      activate = false;
      restore = minimized || maximized;
      swp |= SWP_NOZORDER;
      break;
    case SW_SHOW:
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    default:
      restore = minimized || maximized;
      break;
  }
  if (minimize && minimized) minimize = false;
  if (maximize && maximized) maximize = false;
  RECT target{};
  if (minimize || maximize || restore) {
    if (HasHooks(WH_CBT) &&
        CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hWnd), minimize ? SW_MINIMIZE : maximize ? SW_MAXIMIZE : SW_RESTORE))
      return wasVisible;
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    if (!minimized && !maximized) w->normalRect = normal = w->rect;
    if (minimize) {
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      target = RECT{kIconicX, kIconicY, kIconicX + 160, kIconicY + 24};
    } else if (maximize) {
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      target = MaximizedRect(w);
    } else {
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      target = normal;
    }
    swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
    swp |= SWP_FRAMECHANGED;
  }
  if (show && !wasVisible) SendMessageW(hWnd, WM_SHOWWINDOW, TRUE, 0);
  if (!show) SendMessageW(hWnd, WM_SHOWWINDOW, FALSE, 0);
  if (!IsWindow(hWnd)) return wasVisible;
  swp |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (!activate) swp |= SWP_NOACTIVATE;
  if (child) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
  // A minimised window's place is remembered in screen terms of its parent.
  int x = target.left, y = target.top;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hWnd);
    if (w) x = LogicalLeft(w->parent, target);
  }
  SetWindowPosHere(hWnd, HWND_TOP, x, y, Width(target), Height(target), swp);
  if (minimize && !child && GetActiveWindow() == hWnd && nCmdShow != SW_SHOWMINIMIZED) ActivateOtherWindow(hWnd);
  if (!show && child) {
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(GetParent(hWnd));
  }
  return wasVisible;
}

}  // namespace

namespace user32 {

RECT DefaultClientRect(const RECT &window, DWORD style, DWORD exStyle, bool hasMenu) {
  RECT r = window;
  if (style & WS_MINIMIZE) return RECT{r.left, r.top, r.left, r.top};
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    frame = GetSystemMetrics(SM_CXBORDER);
  InflateRect(&r, -frame, -frame);
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (hasMenu) r.top += GetSystemMetrics(SM_CYMENU);
  if (exStyle & WS_EX_CLIENTEDGE) InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  if (exStyle & WS_EX_STATICEDGE) InflateRect(&r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
  if (style & WS_VSCROLL) {
    if (((exStyle & WS_EX_LEFTSCROLLBAR) != 0) != ((exStyle & WS_EX_LAYOUTRTL) != 0))
      r.left += GetSystemMetrics(SM_CXVSCROLL);
    else
      r.right -= GetSystemMetrics(SM_CXVSCROLL);
  }
  if (style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void PlaceWindowLocked(Window *w, const RECT &rect, const RECT &client) {
  RECT clipped = client;
  clipped.left = std::clamp(clipped.left, rect.left, rect.right);
  clipped.right = std::clamp(clipped.right, clipped.left, rect.right);
  clipped.top = std::clamp(clipped.top, rect.top, rect.bottom);
  clipped.bottom = std::clamp(clipped.bottom, clipped.top, rect.bottom);
  w->rect = rect;
  w->client = clipped;
  if (IsTopLevel(*w)) EnsureSurfaceLocked(w);
}

}  // namespace user32

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  if (hWnd == kDesktopHandle) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool foreign;
  if (OnOtherThread(hWnd, &foreign))
    return static_cast<BOOL>(
        RunInWindowThread(hWnd, [=] { return static_cast<LRESULT>(SetWindowPosHere(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags)); }));
  if (foreign) {
    LRESULT r = 0;
    if (!RemoteWindowCall(hWnd, kRemoteSetPos, uFlags, MAKEWPARAM(X, Y), MAKELPARAM(cx, cy), &r)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return static_cast<BOOL>(r);
  }
  return SetWindowPosHere(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  bool foreign;
  if (OnOtherThread(hWnd, &foreign))
    return static_cast<BOOL>(RunInWindowThread(hWnd, [=] { return static_cast<LRESULT>(ShowWindowHere(hWnd, nCmdShow)); }));
  if (foreign) {
    LRESULT r = 0;
    if (!RemoteWindowCall(hWnd, kRemoteShow, 0, static_cast<WPARAM>(nCmdShow), 0, &r)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return static_cast<BOOL>(r);
  }
  return ShowWindowHere(hWnd, nCmdShow);
}

BOOL WINAPI ShowWindowAsync(HWND hWnd, int nCmdShow) {
  bool foreign;
  if (OnOtherThread(hWnd, &foreign)) {
    std::shared_ptr<MessageQueue> q;
    {
      UserGuard lock(UserLock());
      if (Window *w = WindowLocked(hWnd)) q = QueueOf(w->threadId);
    }
    if (!q) return FALSE;
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hWnd;
    sent->notify = true;
    sent->call = [=] { return static_cast<LRESULT>(ShowWindowHere(hWnd, nCmdShow)); };
    return SendAcrossThreads(*q, sent, INFINITE) ? TRUE : FALSE;
  }
  return ShowWindow(hWnd, nCmdShow);
}

BOOL WINAPI IsIconic(HWND hWnd) {
  {
    UserGuard lock(UserLock());
    if (Window *w = WindowLocked(hWnd)) return (w->style & WS_MINIMIZE) != 0;
  }
  ForeignWindow f;
  return IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f) && (f.style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hWnd) {
  {
    UserGuard lock(UserLock());
    if (Window *w = WindowLocked(hWnd)) return (w->style & WS_MAXIMIZE) != 0;
  }
  ForeignWindow f;
  return IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f) && (f.style & WS_MAXIMIZE);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  {
    UserGuard lock(UserLock());
    if (Window *w = WindowOrDesktopLocked(hWnd)) {
      if (w == &Desktop()) {
        *lpRect = w->rect;
        return TRUE;
      }
      POINT o = WindowOriginOnScreen(w);
      *lpRect = RECT{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
      return TRUE;
    }
  }
  ForeignWindow f;
  if (IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f)) {
    SetLastError(ERROR_SUCCESS);
    *lpRect = f.rect;
    return TRUE;
  }
  return FALSE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  UserGuard lock(UserLock());
  Window *w = WindowOrDesktopLocked(hWnd);
  if (!w) return FALSE;
  *lpRect = RECT{0, 0, Width(w->client), Height(w->client)};
  return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT *lpwndpl) {
  if (!lpwndpl) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) return FALSE;
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  lpwndpl->flags = 0;
  if (!(w->style & WS_VISIBLE))
    lpwndpl->showCmd = SW_HIDE;
  else if (w->style & WS_MINIMIZE)
    lpwndpl->showCmd = SW_SHOWMINIMIZED;
  else if (w->style & WS_MAXIMIZE)
    lpwndpl->showCmd = SW_SHOWMAXIMIZED;
  else
    lpwndpl->showCmd = SW_SHOWNORMAL;
  lpwndpl->ptMinPosition = POINT{-1, -1};
  lpwndpl->ptMaxPosition = POINT{-1, -1};
  lpwndpl->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT *lpwndpl) {
  if (!lpwndpl) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  bool iconicOrZoomed;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    w->normalRect = lpwndpl->rcNormalPosition;
    iconicOrZoomed = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  }
  const RECT &r = lpwndpl->rcNormalPosition;
  if (!iconicOrZoomed)
    SetWindowPos(hWnd, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // The scroll bars are not part of the adjustment.
  RECT probe{0, 0, 1000, 1000};
  RECT client = DefaultClientRect(probe, dwStyle & ~(WS_VSCROLL | WS_HSCROLL | WS_MINIMIZE), dwExStyle, bMenu != 0);
  lpRect->left -= client.left - probe.left;
  lpRect->top -= client.top - probe.top;
  lpRect->right += probe.right - client.right;
  lpRect->bottom += probe.bottom - client.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
  return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}
