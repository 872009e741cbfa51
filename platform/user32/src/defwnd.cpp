// DefWindowProcW: what a window does with the messages its procedure passes on.
#include <algorithm>

#include "user_private.h"

using namespace user32;

namespace {

HWND ParentOrOwner(HWND hwnd, bool childOnly) {
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent && w->parent != &Desktop() ? w->parent->hwnd : nullptr;
  return childOnly ? nullptr : w->owner;
}

LRESULT SetText(HWND hwnd, LPCWSTR text) {
  bool topLevel, caption;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return FALSE;
    w->text = text ? wstring(text) : wstring();
    topLevel = IsTopLevel(*w);
    caption = (w->style & WS_CAPTION) == WS_CAPTION;
    if (caption) InvalidateFrameLocked(w);
  }
  if (topLevel) PublishTopLevelWindows();
  return TRUE;
}

LRESULT GetText(HWND hwnd, WPARAM size, LPWSTR buffer) {
  if (!buffer || size == 0) return 0;
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hwnd);
  if (!w) return 0;
  size_t n = std::min(w->text.size(), static_cast<size_t>(size - 1));
  std::copy_n(w->text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// F1: WM_HELP about the window that has the focus.
void SendHelp(HWND hwnd) {
  HELPINFO hi{};
  hi.cbSize = sizeof(hi);
  hi.iContextType = HELPINFO_WINDOW;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return;
    hi.iCtrlId = (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
    hi.dwContextId = w->helpContext;
  }
  hi.hItemHandle = hwnd;
  GetCursorPos(&hi.MousePos);
  SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
}

LRESULT WindowPosChanged(HWND hwnd, const WINDOWPOS *wp) {
  if (!wp) return 0;
  RECT client;
  DWORD style;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return 0;
    client = w->client;
    style = w->style;
  }
  if (!(wp->flags & kSwpNoClientMove))
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<SHORT>(client.left), static_cast<SHORT>(client.top)));
  if (!(wp->flags & kSwpNoClientSize)) {
    WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(Width(client), Height(client)));
  }
  return 0;
}

LRESULT NcLeftButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
  POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  switch (hit) {
    case HTCAPTION: {
      HWND top = GetAncestor(hwnd, GA_ROOT);
      if (top != GetActiveWindow()) SetActiveWindow(top);
      SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
      return 0;
    }
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON:
      PressFrameButton(hwnd, static_cast<int>(hit));
      return 0;
    case HTSYSMENU:
      return 0;
    case HTHSCROLL:
    case HTVSCROLL:
      TrackWindowScrollBar(hwnd, static_cast<int>(hit), pt);
      return 0;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lParam);
      return 0;
  }
  return 0;
}

}  // namespace

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: {
      auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) {
        UserGuard lock(UserLock());
        if (Window *w = WindowLocked(hWnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      DWORD style, exStyle;
      bool menu;
      {
        UserGuard lock(UserLock());
        Window *w = WindowLocked(hWnd);
        if (!w) return 0;
        style = w->style;
        exStyle = w->exStyle;
        menu = w->menu && !(style & WS_CHILD);
      }
      RECT *r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0] : reinterpret_cast<RECT *>(lParam);
      if (r) *r = DefaultClientRect(*r, style, exStyle, menu);
      return 0;
    }
    case WM_NCHITTEST:
      return DefaultHitTest(hWnd, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
    case WM_NCPAINT:
      PaintFrame(hWnd, GetActiveWindow() == GetAncestor(hWnd, GA_ROOT));
      return 0;
    case WM_NCACTIVATE:
      PaintFrame(hWnd, wParam != 0);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hWnd)) SetFocus(hWnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      if (HWND parent = ParentOrOwner(hWnd, true)) {
        LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      if (HWND parent = ParentOrOwner(hWnd, true)) {
        if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      }
      if (LOWORD(lParam) == HTCLIENT) {
        HCURSOR cursor;
        {
          UserGuard lock(UserLock());
          Window *w = WindowLocked(hWnd);
          cursor = w ? w->cls->cursor : nullptr;
        }
        if (cursor) {
          SetCursor(cursor);
          return TRUE;
        }
      }
      return FALSE;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SETTEXT:
      return SetText(hWnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetText(hWnd, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH: {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(hWnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_ERASEBKGND:
      return EraseWithClassBrush(hWnd, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_WINDOWPOSCHANGED:
      return WindowPosChanged(hWnd, reinterpret_cast<const WINDOWPOS *>(lParam));
    case WM_SYSCOMMAND:
      return DefaultSysCommand(hWnd, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      return NcLeftButtonDown(hWnd, wParam, lParam);
    case WM_NCLBUTTONUP:
      ReleaseFrameButton(hWnd, static_cast<int>(wParam));
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTSYSMENU) SendMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000 /* KF_ALTDOWN */)) {
        HWND top = GetAncestor(hWnd, GA_ROOT);
        if (IsCloseEnabled(top)) PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) SendHelp(hWnd);
      return 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
      if (HWND up = ParentOrOwner(hWnd, Msg != WM_HELP)) return SendMessageW(up, Msg, wParam, lParam);
      return Msg == WM_HELP ? TRUE : 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(DefWindowControlColor(reinterpret_cast<HDC>(wParam), Msg));
    case WM_SETICON: {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(hWnd);
      if (!w) return 0;
      HICON &slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      InvalidateFrameLocked(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(hWnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_QUERYDRAGICON: {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(hWnd);
      return w ? reinterpret_cast<LRESULT>(w->cls->icon) : 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hWnd) ReleaseCapture();
      return 0;
    case WM_SETREDRAW: {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(hWnd);
      if (!w) return 0;
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    }
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
    case WM_DEVICECHANGE:
      return TRUE;
    case WM_NOTIFYFORMAT:
      return 2;  // NFR_UNICODE
  }
  return 0;
}
