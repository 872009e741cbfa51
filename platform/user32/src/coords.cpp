// Coordinates: mapping points between windows (mirrored client areas included) and finding the
// window at a point.
#include <algorithm>

#include "user_private.h"

using namespace user32;

namespace {

constexpr UINT kSkipInvisible = 0x0001;    // CWP_SKIPINVISIBLE
constexpr UINT kSkipDisabled = 0x0002;     // CWP_SKIPDISABLED
constexpr UINT kSkipTransparent = 0x0004;  // CWP_SKIPTRANSPARENT

// Where a window's client area lies on the screen, and whether x runs right to left.
struct ClientFrame {
  POINT origin;
  int width;
  bool mirrored;
};

bool FrameOf(HWND hwnd, ClientFrame *frame) {
  if (!hwnd || hwnd == kDesktopHandle) {
    *frame = ClientFrame{{0, 0}, 0, false};
    return true;
  }
  Window *w = WindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *frame = ClientFrame{ClientOriginOnScreen(w), Width(w->client), IsMirrored(w)};
  return true;
}

LONG ToScreenX(const ClientFrame &f, LONG x) { return f.mirrored ? f.origin.x + f.width - x : f.origin.x + x; }
LONG FromScreenX(const ClientFrame &f, LONG x) { return f.mirrored ? f.origin.x + f.width - x : x - f.origin.x; }

bool Contains(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT ScreenRect(const Window *w) {
  POINT o = WindowOriginOnScreen(w);
  return RECT{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
}

RECT ScreenClient(const Window *w) {
  POINT o = ClientOriginOnScreen(w);
  return RECT{o.x, o.y, o.x + Width(w->client), o.y + Height(w->client)};
}

// The deepest visible, enabled window under |screen| below |parent|'s client area whose
// WM_NCHITTEST does not answer HTTRANSPARENT.
HWND ChildAt(HWND parent, POINT screen) {
  std::vector<HWND> candidates;
  {
    UserGuard lock(UserLock());
    Window *p = WindowOrDesktopLocked(parent);
    if (!p) return nullptr;
    if (p != &Desktop() && !Contains(ScreenClient(p), screen)) return nullptr;
    for (Window *c : p->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      if (!Contains(ScreenRect(c), screen)) continue;
      candidates.push_back(c->hwnd);
    }
  }
  for (HWND c : candidates) {
    bool sameThread, disabled;
    {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(c);
      if (!w) continue;
      sameThread = w->threadId == GetCurrentThreadId();
      disabled = (w->style & WS_DISABLED) != 0;
    }
    // The parent gets what falls on a disabled child.
    if (disabled) return nullptr;
    if (sameThread) {
      LRESULT hit = SendMessageW(c, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      if (hit == HTTRANSPARENT) continue;
    }
    HWND deeper = ChildAt(c, screen);
    return deeper ? deeper : c;
  }
  return nullptr;
}

}  // namespace

namespace user32 {

// The top-level window of this process under a screen point (no messages sent).
HWND TopLevelAt(POINT screen) {
  UserGuard lock(UserLock());
  for (Window *w : Desktop().children) {
    if ((w->style & WS_VISIBLE) && Contains(ScreenRect(w), screen)) return w->hwnd;
  }
  return nullptr;
}

}  // namespace user32

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  ClientFrame from, to;
  {
    UserGuard lock(UserLock());
    if (!FrameOf(hWndFrom, &from) || !FrameOf(hWndTo, &to)) return 0;
  }
  SetLastError(ERROR_SUCCESS);
  for (UINT i = 0; i < cPoints && lpPoints; ++i) {
    LONG sx = ToScreenX(from, lpPoints[i].x);
    LONG sy = from.origin.y + lpPoints[i].y;
    lpPoints[i].x = FromScreenX(to, sx);
    lpPoints[i].y = sy - to.origin.y;
  }
  // A rectangle keeps left < right when exactly one side is mirrored.
  if (cPoints == 2 && lpPoints && from.mirrored != to.mirrored) std::swap(lpPoints[0].x, lpPoints[1].x);
  LONG dx = FromScreenX(to, ToScreenX(from, 0));
  LONG dy = from.origin.y - to.origin.y;
  return MAKELONG(static_cast<SHORT>(dx), static_cast<SHORT>(dy));
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  UserGuard lock(UserLock());
  ClientFrame f;
  if (!hWnd || !FrameOf(hWnd, &f)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpPoint->x = ToScreenX(f, lpPoint->x);
  lpPoint->y += f.origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  UserGuard lock(UserLock());
  ClientFrame f;
  if (!hWnd || !FrameOf(hWnd, &f)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpPoint->x = FromScreenX(f, lpPoint->x);
  lpPoint->y -= f.origin.y;
  return TRUE;
}

HWND WINAPI WindowFromPoint(POINT Point) {
  std::vector<HWND> tops;
  {
    UserGuard lock(UserLock());
    for (Window *w : Desktop().children)
      if ((w->style & WS_VISIBLE) && Contains(ScreenRect(w), Point)) tops.push_back(w->hwnd);
  }
  for (HWND top : tops) {
    bool sameThread;
    {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(top);
      if (!w) continue;
      sameThread = w->threadId == GetCurrentThreadId();
    }
    if (sameThread && SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(Point.x, Point.y)) == HTTRANSPARENT) continue;
    HWND child = ChildAt(top, Point);
    return child ? child : top;
  }
  for (const ForeignWindow &f : ForeignTopLevelWindows()) {
    if ((f.style & WS_VISIBLE) && Contains(f.rect, Point)) return f.hwnd;
  }
  return nullptr;
}

HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  std::vector<HWND> children;
  POINT screen = pt;
  {
    UserGuard lock(UserLock());
    Window *p = WindowOrDesktopLocked(hwnd);
    if (!p) return nullptr;
    ClientFrame f;
    FrameOf(hwnd, &f);
    screen.x = ToScreenX(f, pt.x);
    screen.y = f.origin.y + pt.y;
    if (p != &Desktop() && !Contains(ScreenClient(p), screen)) return nullptr;
    for (Window *c : p->children) {
      if ((flags & kSkipInvisible) && !(c->style & WS_VISIBLE)) continue;
      if ((flags & kSkipDisabled) && (c->style & WS_DISABLED)) continue;
      if ((flags & kSkipTransparent) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
      if (Contains(ScreenRect(c), screen)) children.push_back(c->hwnd);
    }
  }
  return children.empty() ? hwnd : children.front();
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) { return ChildWindowFromPointEx(hWndParent, Point, 0); }
