// Device input: events queued for a thread, turned into mouse and key messages when the thread
// takes them (hit tests, activation by click, double clicks, key states, hooks), TranslateMessage,
// TrackMouseEvent and DragDetect.
#include <algorithm>
#include <cstdlib>

#include "user_private.h"
#include "winplat/user.h"

using namespace user32;

namespace {

constexpr UINT kVkPacket = 0xE7;

thread_local WCHAR t_packetChar = 0;

bool MessageInRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool WindowMatches(HWND hwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return false;
  if (hwnd == filter) return true;
  UserGuard lock(UserLock());
  Window *f = WindowLocked(filter), *w = WindowLocked(hwnd);
  return f && w && IsDescendant(f, w);
}

UINT ButtonVk(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return VK_MBUTTON;
  }
  return 0;
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

WPARAM MouseKeys(const MessageQueue &q) {
  WPARAM k = 0;
  if (q.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (q.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (q.keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (q.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (q.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// The thread that gets mouse input: the one holding the capture, else the owner of the
// window under the point.
std::shared_ptr<MessageQueue> MouseTarget(POINT screen) {
  UserGuard lock(UserLock());
  HWND fg = ForegroundLocked();
  Window *f = WindowLocked(fg);
  if (f) {
    auto q = QueueOf(f->threadId);
    if (q && q->capture && WindowLocked(q->capture)) return q;
  }
  for (Window *w : AllWindowsLocked()) {
    auto q = QueueOf(w->threadId);
    if (q && q->capture == w->hwnd) return q;
  }
  Window *top = WindowLocked(TopLevelAt(screen));
  return top ? QueueOf(top->threadId) : nullptr;
}

std::shared_ptr<MessageQueue> KeyTarget() {
  UserGuard lock(UserLock());
  Window *f = WindowLocked(ForegroundLocked());
  if (f) return QueueOf(f->threadId);
  return CurrentQueueRef();
}

// Character of a key with the thread's shift state (a US keyboard).
WCHAR CharOfKey(const MessageQueue &q, UINT vk) {
  const bool shift = (q.keys[VK_SHIFT] & 0x80) != 0;
  const bool caps = (q.keys[VK_CAPITAL] & 0x01) != 0;
  const bool ctrl = (q.keys[VK_CONTROL] & 0x80) != 0;
  const bool alt = (q.keys[VK_MENU] & 0x80) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl && !alt) return static_cast<WCHAR>(vk - 'A' + 1);
    return static_cast<WCHAR>((shift != caps) ? vk : vk + 32);
  }
  if (ctrl && !alt) {
    if (vk == VK_RETURN) return u'\n';
    if (vk == VK_BACK) return 0x7F;
    return 0;
  }
  if (vk >= '0' && vk <= '9') return shift ? u")!@#$%^&*("[vk - '0'] : static_cast<WCHAR>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<WCHAR>(u'0' + (vk - VK_NUMPAD0));
  struct Oem {
    UINT vk;
    WCHAR plain, shifted;
  };
  static const Oem oem[] = {{0xBA, u';', u':'}, {0xBB, u'=', u'+'}, {0xBC, u',', u'<'}, {0xBD, u'-', u'_'},
                            {0xBE, u'.', u'>'}, {0xBF, u'/', u'?'}, {0xC0, u'`', u'~'}, {0xDB, u'[', u'{'},
                            {0xDC, u'\\', u'|'}, {0xDD, u']', u'}'}, {0xDE, u'\'', u'"'}};
  for (const Oem &o : oem)
    if (o.vk == vk) return shift ? o.shifted : o.plain;
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 8;
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
  }
  return 0;
}

UINT ScanCode(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') {
    static const BYTE letters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                   0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return letters[vk - 'A'];
  }
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  switch (vk) {
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_SHIFT: return 0x2A;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_F1: return 0x3B;
    case VK_F4: return 0x3E;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_UP: return 0x48;
    case VK_DOWN: return 0x50;
    case VK_HOME: return 0x47;
    case VK_END: return 0x4F;
    case VK_DELETE: return 0x53;
  }
  return 0;
}

bool IsExtendedKey(UINT vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_DIVIDE:
      return true;
  }
  return false;
}

// Turns a mouse event into the message for its window. False when nobody gets it.
bool MouseMessage(MessageQueue &q, const InputEvent &e, MSG *out, int *hit, HWND *top) {
  HWND target;
  bool captured;
  {
    UserGuard lock(UserLock());
    target = q.capture && WindowLocked(q.capture) ? q.capture : nullptr;
    captured = target != nullptr;
  }
  if (!target) target = WindowFromPoint(e.pt);
  if (!target) return false;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(target);
    if (!w || w->threadId != q.threadId) return false;
    *top = TopLevelOf(w)->hwnd;
  }
  *hit = captured ? HTCLIENT
                  : static_cast<int>(SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y)));
  UINT message = e.message;
  WPARAM wParam;
  LPARAM lParam;
  if (*hit == HTCLIENT) {
    POINT p = e.pt;
    ScreenToClient(target, &p);
    wParam = 0;
    lParam = MAKELPARAM(static_cast<SHORT>(p.x), static_cast<SHORT>(p.y));
  } else {
    message += WM_NCMOUSEMOVE - WM_MOUSEMOVE;
    wParam = static_cast<WPARAM>(*hit);
    lParam = MAKELPARAM(static_cast<SHORT>(e.pt.x), static_cast<SHORT>(e.pt.y));
  }
  *out = MSG{target, message, wParam, lParam, e.time, e.pt};
  return true;
}

// A second press of the same button close by in time and place is a double click: of the
// non-client area always, of the client area for classes with CS_DBLCLKS.
bool IsDoubleClick(const MessageQueue &q, const MSG &m, const InputEvent &e) {
  if (!IsButtonDown(e.message)) return false;
  const bool client = m.message == e.message;
  bool dblclks;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(m.hwnd);
    dblclks = w && (w->cls->style & CS_DBLCLKS);
  }
  const int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  return q.lastClickMessage == e.message && q.lastClickWindow == m.hwnd &&
         e.time - q.lastClickTime <= GetDoubleClickTime() && std::abs(e.pt.x - q.lastClickPoint.x) <= dx &&
         std::abs(e.pt.y - q.lastClickPoint.y) <= dy && (!client || dblclks);
}

void RecordClick(MessageQueue &q, const MSG &m, const InputEvent &e, bool wasDouble) {
  if (!IsButtonDown(e.message)) return;
  UserGuard lock(UserLock());
  if (wasDouble) {
    q.lastClickMessage = 0;
    return;
  }
  q.lastClickMessage = e.message;
  q.lastClickWindow = m.hwnd;
  q.lastClickTime = e.time;
  q.lastClickPoint = e.pt;
}

void TrackLeave(MessageQueue &q, HWND under) {
  HWND left = nullptr;
  {
    std::lock_guard<std::mutex> lock(q.lock);
    if (q.trackWindow && q.trackWindow != under && (q.trackFlags & TME_LEAVE)) {
      left = q.trackWindow;
      q.trackWindow = nullptr;
      q.trackFlags = 0;
      q.hoverDue = 0;
    } else if (q.trackWindow && q.trackWindow == under && q.hoverDue) {
      q.hoverDue = ClockNow() + q.trackHoverTime;
    }
  }
  if (left) PostMessageW(left, WM_MOUSELEAVE, 0, 0);
}

void PopEvent(MessageQueue &q, const InputEvent &e) {
  std::lock_guard<std::mutex> lock(q.lock);
  for (auto it = q.input.begin(); it != q.input.end(); ++it) {
    if (it->kind == e.kind && it->message == e.message && it->vk == e.vk && it->time == e.time &&
        it->pt.x == e.pt.x && it->pt.y == e.pt.y) {
      q.input.erase(it);
      return;
    }
  }
}

bool KeyMessage(MessageQueue &q, const InputEvent &e, MSG *out) {
  HWND target;
  bool noFocus;
  {
    UserGuard lock(UserLock());
    target = q.focus && WindowLocked(q.focus) ? q.focus : nullptr;
    noFocus = target == nullptr;
    if (!target && q.active && WindowLocked(q.active)) target = q.active;
  }
  if (!target) return false;
  const bool down = e.message == WM_KEYDOWN;
  const bool alt = (q.keys[VK_MENU] & 0x80) != 0 || (e.vk == VK_MENU && down);
  UINT message = e.message;
  if (alt || e.vk == VK_F10 || noFocus) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  if (e.vk == VK_MENU && !down && !(q.keys[VK_CONTROL] & 0x80)) message = WM_SYSKEYUP;
  LPARAM lParam = 1 | (ScanCode(e.vk) << 16);
  if (IsExtendedKey(e.vk)) lParam |= 1 << 24;
  if (alt && message != WM_KEYDOWN && message != WM_KEYUP) lParam |= 1 << 29;
  if (!down) lParam |= (1u << 30) | (1u << 31);
  else if (q.keys[e.vk & 0xFF] & 0x80) lParam |= 1 << 30;
  *out = MSG{target, message, e.vk, static_cast<LPARAM>(static_cast<DWORD>(lParam)), e.time, e.pt};
  return true;
}

}  // namespace

namespace user32 {

bool TakeInputMessage(MessageQueue &q, HWND filter, UINT first, UINT last, bool remove, MSG *out) {
  for (size_t index = 0;; ++index) {
    InputEvent e;
    {
      std::lock_guard<std::mutex> lock(q.lock);
      if (index >= q.input.size()) return false;
      e = q.input[index];
    }
    if (e.kind == InputEvent::kMouse) {
      MSG m;
      int hit = HTNOWHERE;
      HWND top = nullptr;
      if (!MouseMessage(q, e, &m, &hit, &top)) {
        PopEvent(q, e);
        if (index > 0) --index;
        else index = static_cast<size_t>(-1);
        continue;
      }
      const bool isDouble = IsDoubleClick(q, m, e);
      if (isDouble) m.message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      if (!MessageInRange(m.message, first, last) || !WindowMatches(m.hwnd, filter)) continue;
      if (!remove) {
        *out = m;
        return true;
      }
      PopEvent(q, e);
      RecordClick(q, m, e, isDouble);
      UINT vk = ButtonVk(e.message);
      if (vk) {
        UserGuard lock(UserLock());
        SetThreadKey(q, vk, IsButtonDown(e.message));
      }
      if (e.message == WM_MOUSEMOVE) TrackLeave(q, m.hwnd);
      if (IsButtonDown(e.message) && top != GetActiveWindow()) {
        LRESULT ma = SendMessageW(m.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, e.message));
        if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) ActivateWindow(top, true);
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) {
          index = static_cast<size_t>(-1);
          continue;
        }
      }
      if (IsWindow(m.hwnd)) SendMessageW(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(hit, e.message));
      if (m.message == e.message || m.message == e.message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN)) {
        UserGuard lock(UserLock());
        m.wParam = MouseKeys(q);
      }
      *out = m;
      return true;
    }
    MSG m;
    if (!KeyMessage(q, e, &m)) {
      PopEvent(q, e);
      index = static_cast<size_t>(-1);
      continue;
    }
    if (!MessageInRange(m.message, first, last) || !WindowMatches(m.hwnd, filter)) continue;
    if (remove) {
      PopEvent(q, e);
      UserGuard lock(UserLock());
      SetThreadKey(q, e.vk, e.message == WM_KEYDOWN);
    }
    if (HasHooks(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam)) {
      if (!remove) PopEvent(q, e);
      index = static_cast<size_t>(-1);
      continue;
    }
    if (e.vk == kVkPacket) t_packetChar = e.packetChar;
    *out = m;
    return true;
  }
}

bool TakeHoverMessage(MessageQueue &q, HWND filter, UINT first, UINT last, bool remove, MSG *out) {
  if (!MessageInRange(WM_MOUSEHOVER, first, last)) return false;
  HWND target;
  {
    std::lock_guard<std::mutex> lock(q.lock);
    if (!q.hoverDue || ClockNow() < q.hoverDue || !q.trackWindow) return false;
    target = q.trackWindow;
  }
  if (!WindowMatches(target, filter)) return false;
  POINT pt;
  GetCursorPos(&pt);
  POINT client = pt;
  ScreenToClient(target, &client);
  *out = MSG{target, WM_MOUSEHOVER, 0, MAKELPARAM(client.x, client.y), static_cast<DWORD>(ClockNow()), pt};
  if (remove) {
    std::lock_guard<std::mutex> lock(q.lock);
    q.hoverDue = 0;
    q.trackFlags &= ~TME_HOVER;
    if (!q.trackFlags) q.trackWindow = nullptr;
  }
  return true;
}

}  // namespace user32

namespace winplat::user {

void InjectMouseMove(POINT screen) {
  {
    UserGuard lock(UserLock());
    SetCursorPosLocked(screen);
  }
  auto q = MouseTarget(screen);
  if (!q) return;
  InputEvent e{InputEvent::kMouse, WM_MOUSEMOVE, screen, 0, 0, static_cast<DWORD>(ClockNow())};
  {
    // Moves in a row make one.
    std::lock_guard<std::mutex> lock(q->lock);
    if (!q->input.empty() && q->input.back().kind == InputEvent::kMouse && q->input.back().message == WM_MOUSEMOVE) {
      q->input.back() = e;
      return;
    }
  }
  AddInput(*q, e);
}

void InjectMouseButton(UINT message, POINT screen) {
  UINT vk = ButtonVk(message);
  if (!vk) return;
  {
    UserGuard lock(UserLock());
    SetCursorPosLocked(screen);
  }
  SetAsyncKey(vk, IsButtonDown(message));
  auto q = MouseTarget(screen);
  if (!q) return;
  AddInput(*q, InputEvent{InputEvent::kMouse, message, screen, 0, 0, static_cast<DWORD>(ClockNow())});
}

void InjectKey(UINT vk, bool down) {
  SetAsyncKey(vk, down);
  auto q = KeyTarget();
  if (!q) return;
  POINT pt;
  GetCursorPos(&pt);
  AddInput(*q, InputEvent{InputEvent::kKey, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), pt, vk, 0, static_cast<DWORD>(ClockNow())});
}

void InjectCharacter(WCHAR c) {
  auto q = KeyTarget();
  if (!q) return;
  POINT pt;
  GetCursorPos(&pt);
  DWORD now = static_cast<DWORD>(ClockNow());
  AddInput(*q, InputEvent{InputEvent::kKey, WM_KEYDOWN, pt, kVkPacket, c, now});
  AddInput(*q, InputEvent{InputEvent::kKey, WM_KEYUP, pt, kVkPacket, c, now});
}

}  // namespace winplat::user

BOOL WINAPI TranslateMessage(const MSG *lpMsg) {
  if (!lpMsg) return FALSE;
  UINT m = lpMsg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  WCHAR c;
  if (lpMsg->wParam == kVkPacket) {
    c = t_packetChar;
  } else {
    MessageQueue &q = CurrentQueue();
    UserGuard lock(UserLock());
    c = CharOfKey(q, static_cast<UINT>(lpMsg->wParam));
  }
  if (c) PostMessageW(lpMsg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c, lpMsg->lParam);
  return TRUE;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MessageQueue &q = CurrentQueue();
  if (lpEventTrack->dwFlags & TME_QUERY) {
    std::lock_guard<std::mutex> lock(q.lock);
    lpEventTrack->dwFlags = q.trackFlags;
    lpEventTrack->hwndTrack = q.trackWindow;
    lpEventTrack->dwHoverTime = q.trackHoverTime;
    return TRUE;
  }
  if (!IsWindow(lpEventTrack->hwndTrack)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD hover = lpEventTrack->dwHoverTime == HOVER_DEFAULT ? 400 : lpEventTrack->dwHoverTime;
  POINT pt;
  GetCursorPos(&pt);
  HWND under = WindowFromPoint(pt);
  bool leaveNow = false;
  {
    std::lock_guard<std::mutex> lock(q.lock);
    if (lpEventTrack->dwFlags & TME_CANCEL) {
      if (q.trackWindow == lpEventTrack->hwndTrack) {
        q.trackFlags &= ~(lpEventTrack->dwFlags & (TME_HOVER | TME_LEAVE));
        if (!(q.trackFlags & TME_HOVER)) q.hoverDue = 0;
        if (!q.trackFlags) q.trackWindow = nullptr;
      }
      return TRUE;
    }
    if (under != lpEventTrack->hwndTrack) {
      leaveNow = (lpEventTrack->dwFlags & TME_LEAVE) != 0;
    } else {
      q.trackWindow = lpEventTrack->hwndTrack;
      q.trackFlags = lpEventTrack->dwFlags & (TME_HOVER | TME_LEAVE);
      q.trackHoverTime = hover;
      q.hoverDue = (lpEventTrack->dwFlags & TME_HOVER) ? ClockNow() + hover : 0;
    }
  }
  if (leaveNow) PostMessageW(lpEventTrack->hwndTrack, WM_MOUSELEAVE, 0, 0);
  WakeWaiters();
  return TRUE;
}

BOOL WINAPI DragDetect(HWND hwnd, POINT pt) {
  int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  RECT drag{pt.x - cx, pt.y - cy, pt.x + cx + 1, pt.y + cy + 1};
  SetCapture(hwnd);
  BOOL result = FALSE;
  for (;;) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE) {
      POINT p{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
      ClientToScreen(msg.hwnd, &p);
      ScreenToClient(hwnd, &p);
      if (!PtInRect(&drag, p)) {
        result = TRUE;
        break;
      }
    }
  }
  ReleaseCapture();
  return result;
}
