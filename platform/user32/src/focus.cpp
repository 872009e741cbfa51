// Activation, foreground, keyboard focus, mouse capture, key states and the cursor position.
#include <algorithm>
#include <atomic>

#include "user_private.h"
#include "winplat/user.h"

using namespace user32;

namespace user32 {
void ActivateOtherWindow(HWND hwnd);
}  // namespace user32

namespace {

HWND g_foreground = nullptr;  // UserLock
POINT g_cursorPos{};          // UserLock
HCURSOR g_cursor = nullptr;   // UserLock
int g_cursorCount = 0;        // UserLock
std::atomic<BYTE> g_asyncKeys[256];

bool Iconic(HWND hwnd) {
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

// Focus leaves |from| (and what lies inside it) without going anywhere else.
void DropFocusInside(HWND from) {
  MessageQueue &q = CurrentQueue();
  HWND focus;
  {
    UserGuard lock(UserLock());
    focus = q.focus;
    Window *f = WindowLocked(focus), *w = WindowLocked(from);
    if (!f || !w || !(f == w || IsDescendant(w, f))) return;
    q.focus = nullptr;
  }
  SendMessageW(focus, WM_KILLFOCUS, 0, 0);
}

void Deactivate(HWND old) {
  if (!old || !IsWindow(old)) return;
  SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
  SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, Iconic(old)), 0);
}

}  // namespace

namespace user32 {

HWND ForegroundLocked() {
  if (g_foreground && !WindowLocked(g_foreground) && !IsForeignHandle(g_foreground)) g_foreground = nullptr;
  return g_foreground;
}

void SetForegroundLocked(HWND hwnd) { g_foreground = hwnd; }

bool ActivateWindow(HWND hwnd, bool mouse) {
  MessageQueue &q = CurrentQueue();
  HWND old;
  DWORD previousThread = 0;
  {
    UserGuard lock(UserLock());
    old = q.active;
    if (old && !WindowLocked(old)) old = q.active = nullptr;
    if (hwnd) {
      Window *w = WindowLocked(hwnd);
      if (!w || w->threadId != GetCurrentThreadId()) return false;
      hwnd = TopLevelOf(w)->hwnd;
    }
    if (old == hwnd) {
      if (hwnd) g_foreground = hwnd;
      return true;
    }
    if (Window *f = WindowLocked(ForegroundLocked())) previousThread = f->threadId;
  }
  if (hwnd && HasHooks(WH_CBT)) {
    CBTACTIVATESTRUCT cbt{mouse ? TRUE : FALSE, old};
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) return false;
    if (!IsWindow(hwnd)) return false;
  }
  if (old) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, Iconic(old)), reinterpret_cast<LPARAM>(hwnd));
  }
  {
    UserGuard lock(UserLock());
    q.active = hwnd;
    g_foreground = hwnd;
    if (Window *w = WindowLocked(hwnd)) {
      // Raise it, and make it the last active popup of its owners.
      if (w->parent) LinkWindowLocked(w, w->parent, HWND_TOP);
      for (Window *o = WindowLocked(w->owner); o; o = WindowLocked(o->owner)) o->lastActivePopup = hwnd;
    }
  }
  if (!hwnd) {
    if (old) DropFocusInside(old);
    return true;
  }
  if (previousThread != GetCurrentThreadId()) SendMessageW(hwnd, WM_ACTIVATEAPP, TRUE, previousThread);
  SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, Iconic(hwnd)),
               reinterpret_cast<LPARAM>(old));
  if (old) DropFocusInside(old);
  PublishTopLevelWindows();
  return true;
}

void ActivateOtherWindow(HWND hwnd) {
  HWND next = nullptr;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    auto usable = [&](Window *c) {
      return c && c != w && IsTopLevel(*c) && (c->style & WS_VISIBLE) && !(c->style & (WS_DISABLED | WS_MINIMIZE)) &&
             !(c->exStyle & WS_EX_NOACTIVATE) && c->threadId == GetCurrentThreadId();
    };
    if (w && usable(WindowLocked(w->owner))) {
      next = w->owner;
    } else {
      for (Window *c : Desktop().children)
        if (usable(c)) {
          next = c->hwnd;
          break;
        }
    }
  }
  if (next) {
    ActivateWindow(next, false);
    return;
  }
  MessageQueue &q = CurrentQueue();
  HWND old;
  {
    UserGuard lock(UserLock());
    old = q.active;
    q.active = nullptr;
    if (g_foreground == old) g_foreground = nullptr;
  }
  Deactivate(old);
  if (old) DropFocusInside(old);
}

void ForgetInputStateOf(Window *w) {
  auto q = QueueOf(w->threadId);
  auto gone = [&](HWND h) {
    Window *x = WindowLocked(h);
    return x && (x == w || IsDescendant(w, x));
  };
  if (q) {
    if (gone(q->focus)) q->focus = nullptr;
    if (gone(q->active)) q->active = nullptr;
    if (gone(q->capture)) q->capture = nullptr;
    if (q->lastClickWindow == w->hwnd) q->lastClickWindow = nullptr;
  }
  if (gone(g_foreground)) g_foreground = nullptr;
}

void SetAsyncKey(UINT vk, bool down) {
  if (vk > 255) return;
  g_asyncKeys[vk].store(down ? 0x80 : 0);
}

void SetThreadKey(MessageQueue &q, UINT vk, bool down) {
  auto set = [&](UINT k) {
    if (k > 255) return;
    BYTE &s = q.keys[k];
    if (down && !(s & 0x80)) s ^= 0x01;  // toggled on each press
    s = down ? (s | 0x80) : (s & ~0x80);
  };
  set(vk);
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: set(VK_SHIFT); break;
    case VK_LCONTROL:
    case VK_RCONTROL: set(VK_CONTROL); break;
    case VK_LMENU:
    case VK_RMENU: set(VK_MENU); break;
    case VK_SHIFT: set(VK_LSHIFT); break;
    case VK_CONTROL: set(VK_LCONTROL); break;
    case VK_MENU: set(VK_LMENU); break;
  }
}

void SetCursorPosLocked(POINT p) { g_cursorPos = p; }

}  // namespace user32

HWND WINAPI SetActiveWindow(HWND hWnd) {
  HWND old = GetActiveWindow();
  if (hWnd) {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return nullptr;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  if (!hWnd) {
    if (old) ActivateOtherWindow(old);
    return old;
  }
  if (!ActivateWindow(hWnd, false)) return nullptr;
  return old;
}

HWND WINAPI GetActiveWindow(void) {
  MessageQueue &q = CurrentQueue();
  UserGuard lock(UserLock());
  if (q.active && !WindowLocked(q.active)) q.active = nullptr;
  return q.active;
}

HWND WINAPI GetForegroundWindow(void) {
  UserGuard lock(UserLock());
  return ForegroundLocked();
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  DWORD thread = 0;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hWnd);
    if (w) thread = w->threadId;
  }
  if (!thread) {
    LRESULT r = 0;
    if (IsForeignHandle(hWnd) && RemoteWindowCall(hWnd, kRemoteForeground, 0, 0, 0, &r)) {
      UserGuard lock(UserLock());
      g_foreground = hWnd;
      return TRUE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (thread == GetCurrentThreadId()) return ActivateWindow(hWnd, false) ? TRUE : FALSE;
  return static_cast<BOOL>(RunInWindowThread(hWnd, [hWnd] { return static_cast<LRESULT>(ActivateWindow(hWnd, false)); }));
}

HWND WINAPI SetFocus(HWND hWnd) {
  MessageQueue &q = CurrentQueue();
  HWND old;
  {
    UserGuard lock(UserLock());
    old = q.focus;
    if (old && !WindowLocked(old)) old = q.focus = nullptr;
  }
  if (!hWnd) {
    if (!old) return nullptr;
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(old))) return nullptr;
    {
      UserGuard lock(UserLock());
      q.focus = nullptr;
    }
    SendMessageW(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  HWND top;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return nullptr;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (old == hWnd) return old;
    top = TopLevelOf(w)->hwnd;
  }
  if (HasHooks(WH_CBT) &&
      CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(old)))
    return nullptr;
  if (GetActiveWindow() != top) {
    if (!ActivateWindow(top, false)) return nullptr;
    UserGuard lock(UserLock());
    if (q.focus == hWnd) return old;
    old = q.focus;
  }
  {
    UserGuard lock(UserLock());
    if (!WindowLocked(hWnd)) return nullptr;
    q.focus = hWnd;
  }
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  bool still;
  {
    UserGuard lock(UserLock());
    still = q.focus == hWnd;
  }
  if (still) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus(void) {
  MessageQueue &q = CurrentQueue();
  UserGuard lock(UserLock());
  if (q.focus && !WindowLocked(q.focus)) q.focus = nullptr;
  return q.focus;
}

HWND WINAPI SetCapture(HWND hWnd) {
  MessageQueue &q = CurrentQueue();
  HWND old;
  {
    UserGuard lock(UserLock());
    old = q.capture;
    if (hWnd) {
      Window *w = WindowLocked(hWnd);
      if (!w || w->threadId != GetCurrentThreadId()) return nullptr;
    }
    q.capture = hWnd;
  }
  if (old && old != hWnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

HWND WINAPI GetCapture(void) {
  MessageQueue &q = CurrentQueue();
  UserGuard lock(UserLock());
  if (q.capture && !WindowLocked(q.capture)) q.capture = nullptr;
  return q.capture;
}

BOOL WINAPI ReleaseCapture(void) {
  MessageQueue &q = CurrentQueue();
  HWND old;
  {
    UserGuard lock(UserLock());
    old = q.capture;
    q.capture = nullptr;
    q.captureInMoveLoop = false;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  MessageQueue &q = CurrentQueue();
  UserGuard lock(UserLock());
  BYTE s = q.keys[nVirtKey];
  return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  return (g_asyncKeys[vKey].load() & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI GetKeyboardState(PBYTE lpKeyState) {
  if (!lpKeyState) return FALSE;
  MessageQueue &q = CurrentQueue();
  UserGuard lock(UserLock());
  std::copy(q.keys, q.keys + 256, lpKeyState);
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  UserGuard lock(UserLock());
  *lpPoint = g_cursorPos;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  X = std::clamp(X, 0, GetSystemMetrics(SM_CXSCREEN) - 1);
  Y = std::clamp(Y, 0, GetSystemMetrics(SM_CYSCREEN) - 1);
  winplat::user::InjectMouseMove(POINT{X, Y});
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  UserGuard lock(UserLock());
  HCURSOR old = g_cursor;
  g_cursor = hCursor;
  return old;
}

HCURSOR WINAPI GetCursor(void) {
  UserGuard lock(UserLock());
  return g_cursor;
}

int WINAPI ShowCursor(BOOL bShow) {
  UserGuard lock(UserLock());
  g_cursorCount += bShow ? 1 : -1;
  return g_cursorCount;
}

BOOL WINAPI ClipCursor(const RECT *lpRect) { return TRUE; }

UINT WINAPI GetDoubleClickTime(void) { return 500; }

UINT WINAPI MapVirtualKeyW(UINT uCode, UINT uMapType) {
  // MAPVK_VK_TO_CHAR (2): the unshifted character of a key.
  if (uMapType == 2) {
    if ((uCode >= '0' && uCode <= '9') || (uCode >= 'A' && uCode <= 'Z')) return uCode;
    if (uCode == VK_SPACE) return ' ';
    return 0;
  }
  return uCode & 0xFF;
}
