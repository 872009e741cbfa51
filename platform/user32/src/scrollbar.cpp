// Scroll bars of windows (WS_HSCROLL/WS_VSCROLL) and the scroll-bar functions: SetScrollInfo,
// GetScrollInfo, positions and ranges, showing and enabling, painting in the frame and the mouse
// loop that sends the SB_* codes.
#include <map>
#include <mutex>

#include "scrollbar_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

struct WindowBars {
  ScrollValues horizontal;
  ScrollValues vertical;
};

std::mutex g_barsLock;
std::map<HWND, WindowBars> &Bars() {
  static auto *bars = new std::map<HWND, WindowBars>();
  return *bars;
}

constexpr UINT_PTR kScrollTimer = 0xFFFA;

bool IsVerticalBar(HWND hwnd, int bar) {
  if (bar == SB_CTL) return (StyleOf(hwnd) & SBS_VERT) != 0;
  return bar == SB_VERT;
}

DWORD StyleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

void SetBarShown(HWND hwnd, int bar, bool show) {
  DWORD style = StyleOf(hwnd);
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : StyleBit(bar);
  DWORD next = show ? (style | bits) : (style & ~bits);
  if (next == style) return;
  SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(next));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The client area in window coordinates.
RECT ClientInWindow(HWND hwnd) {
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  if (ExStyleOf(hwnd) & WS_EX_LAYOUTRTL) origin.x -= client.right;
  OffsetRect(&client, origin.x - window.left, origin.y - window.top);
  return client;
}

void PaintWindowBar(HWND hwnd, HDC dc, int bar) {
  if (!(StyleOf(hwnd) & StyleBit(bar))) return;
  ScrollValues none;
  ScrollValues *v = ScrollValuesOf(hwnd, bar, false);
  if (!v) v = &none;
  bool enabled = IsWindowEnabled(hwnd) != 0;
  ScrollGeometry g = LayoutScrollBar(WindowScrollBarRect(hwnd, bar), bar == SB_VERT, *v, enabled);
  PaintScrollBar(dc, g, *v, enabled, static_cast<ScrollPart>(v->pressed), nullptr);
}

void PaintWindowBars(HWND hwnd, HDC windowDC) {
  PaintWindowBar(hwnd, windowDC, SB_VERT);
  PaintWindowBar(hwnd, windowDC, SB_HORZ);
}

void TrackWindowBar(HWND hwnd, int hitTest, POINT screen) {
  TrackScrollBar(hwnd, hitTest == HTVSCROLL ? SB_VERT : SB_HORZ, screen);
}

void InstallScrollHooks() { SetScrollBarHooks(ScrollBarHooks{PaintWindowBars, TrackWindowBar}); }
const SystemClassInit g_scrollHooks(InstallScrollHooks);

bool ValidInfo(LPCSCROLLINFO si) {
  return si && (si->cbSize == sizeof(SCROLLINFO) || si->cbSize == sizeof(SCROLLINFO) - sizeof(int)) &&
         !(si->fMask & ~(SIF_ALL | SIF_DISABLENOSCROLL));
}

bool HasBar(HWND hwnd, int bar) {
  if (bar == SB_CTL) return ControlScrollValues(hwnd) != nullptr;
  if (bar != SB_HORZ && bar != SB_VERT) return false;
  return (StyleOf(hwnd) & StyleBit(bar)) || ScrollValuesOf(hwnd, bar, false);
}

// Where the mouse is in the bar's own coordinates: client (control) or window coordinates.
POINT BarPoint(HWND hwnd, int bar, POINT screen) {
  if (bar == SB_CTL) {
    ScreenToClient(hwnd, &screen);
    return screen;
  }
  RECT window;
  GetWindowRect(hwnd, &window);
  return POINT{screen.x - window.left, screen.y - window.top};
}

ScrollGeometry BarGeometry(HWND hwnd, int bar, const ScrollValues &v) {
  RECT r;
  if (bar == SB_CTL) GetClientRect(hwnd, &r);
  else r = WindowScrollBarRect(hwnd, bar);
  return LayoutScrollBar(r, IsVerticalBar(hwnd, bar), v, IsWindowEnabled(hwnd) != 0);
}

}  // namespace

ScrollValues *ScrollValuesOf(HWND hwnd, int bar, bool create) {
  if (bar == SB_CTL) return ControlScrollValues(hwnd);
  if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
  std::lock_guard<std::mutex> lock(g_barsLock);
  auto &bars = Bars();
  auto it = bars.find(hwnd);
  if (it == bars.end()) {
    if (!create) return nullptr;
    // Records of windows that are gone are dropped as new ones come.
    for (auto dead = bars.begin(); dead != bars.end();)
      dead = IsWindow(dead->first) ? std::next(dead) : bars.erase(dead);
    it = bars.emplace(hwnd, WindowBars{}).first;
  }
  return bar == SB_VERT ? &it->second.vertical : &it->second.horizontal;
}

RECT WindowScrollBarRect(HWND hwnd, int bar) {
  DWORD style = StyleOf(hwnd), exStyle = ExStyleOf(hwnd);
  if (!(style & StyleBit(bar))) return RECT{0, 0, 0, 0};
  RECT c = ClientInWindow(hwnd);
  if (bar == SB_VERT) {
    int width = GetSystemMetrics(SM_CXVSCROLL);
    bool left = ((exStyle & WS_EX_LEFTSCROLLBAR) != 0) != ((exStyle & WS_EX_LAYOUTRTL) != 0);
    return left ? RECT{c.left - width, c.top, c.left, c.bottom} : RECT{c.right, c.top, c.right + width, c.bottom};
  }
  return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void RedrawScrollBar(HWND hwnd, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  PaintWindowBar(hwnd, dc, bar);
  ReleaseDC(hwnd, dc);
}

int ApplyScrollInfo(HWND hwnd, int bar, const SCROLLINFO &si, BOOL redraw) {
  ScrollValues *v = ScrollValuesOf(hwnd, bar, true);
  if (!v) return 0;
  ScrollValues before = *v;
  if (si.fMask & SIF_PAGE) v->page = si.nPage;
  if (si.fMask & SIF_RANGE) {
    v->min = si.nMin;
    v->max = si.nMax;
  }
  if (si.fMask & SIF_POS) v->pos = si.nPos;
  NormalizeScroll(*v);
  if (si.fMask & (SIF_RANGE | SIF_PAGE)) {
    bool scrollable = IsScrollable(*v);
    if (scrollable) {
      if (v->disabledArrows == ESB_DISABLE_BOTH && (si.fMask & SIF_DISABLENOSCROLL)) v->disabledArrows = 0;
      if (bar != SB_CTL) SetBarShown(hwnd, bar, true);
    } else if (si.fMask & SIF_DISABLENOSCROLL) {
      v->disabledArrows = ESB_DISABLE_BOTH;
      if (bar != SB_CTL) SetBarShown(hwnd, bar, true);
    } else if (bar != SB_CTL) {
      SetBarShown(hwnd, bar, false);
    }
  }
  bool changed = before.min != v->min || before.max != v->max || before.page != v->page || before.pos != v->pos ||
                 before.disabledArrows != v->disabledArrows;
  if (redraw && changed) RedrawScrollBar(hwnd, bar);
  return v->pos;
}

BOOL ReadScrollInfo(HWND hwnd, int bar, SCROLLINFO *si) {
  ScrollValues none;
  ScrollValues *v = ScrollValuesOf(hwnd, bar, false);
  if (!v) v = &none;
  if (si->fMask & SIF_RANGE) {
    si->nMin = v->min;
    si->nMax = v->max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = v->page;
  if (si->fMask & SIF_POS) si->nPos = v->pos;
  if ((si->fMask & SIF_TRACKPOS) && si->cbSize == sizeof(SCROLLINFO))
    si->nTrackPos = v->tracking ? v->trackPos : v->pos;
  return TRUE;
}

void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
  ScrollValues *v = ScrollValuesOf(hwnd, bar, true);
  if (!v) return;
  ScrollGeometry g = BarGeometry(hwnd, bar, *v);
  POINT p = BarPoint(hwnd, bar, screen);
  ScrollPart part = HitScrollBar(g, p);
  if (part == ScrollPart::None) return;
  if ((part == ScrollPart::ArrowUp && (v->disabledArrows & ESB_DISABLE_LTUP)) ||
      (part == ScrollPart::ArrowDown && (v->disabledArrows & ESB_DISABLE_RTDN)) || !IsScrollable(*v))
    return;
  HWND target = bar == SB_CTL ? NotifyTarget(hwnd) : hwnd;
  UINT message = g.vertical ? WM_VSCROLL : WM_HSCROLL;
  LPARAM from = bar == SB_CTL ? reinterpret_cast<LPARAM>(hwnd) : 0;
  auto send = [&](WORD code, int pos) {
    if (target) SendMessageW(target, message, MAKEWPARAM(code, static_cast<WORD>(pos)), from);
  };
  WORD code = part == ScrollPart::ArrowUp ? SB_LINEUP : part == ScrollPart::ArrowDown ? SB_LINEDOWN
              : part == ScrollPart::PageUp ? SB_PAGEUP : SB_PAGEDOWN;
  int grab = (g.vertical ? p.y - g.thumb.top : p.x - g.thumb.left);
  v->pressed = static_cast<int>(part);
  if (part == ScrollPart::Thumb) {
    v->tracking = true;
    v->trackPos = v->pos;
  } else {
    RedrawScrollBar(hwnd, bar);
    send(code, 0);
  }
  SetCapture(hwnd);
  SetTimer(hwnd, kScrollTimer, 400, nullptr);
  MSG msg;
  while (GetCapture() == hwnd) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.hwnd == hwnd && (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP)) break;
    if (msg.hwnd == hwnd && msg.message == WM_MOUSEMOVE) {
      POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      ClientToScreen(hwnd, &at);
      p = BarPoint(hwnd, bar, at);
      ScrollValues *now = ScrollValuesOf(hwnd, bar, false);
      if (!now) break;
      v = now;
      g = BarGeometry(hwnd, bar, *v);
      if (part == ScrollPart::Thumb) {
        int offset = (g.vertical ? p.y - g.track.top : p.x - g.track.left) - grab;
        int pos = ThumbPosition(g, *v, offset);
        if (pos != v->trackPos) {
          v->trackPos = pos;
          RedrawScrollBar(hwnd, bar);
          send(SB_THUMBTRACK, pos);
        }
      } else {
        int pressed = HitScrollBar(g, p) == part ? static_cast<int>(part) : 0;
        if (pressed != v->pressed) {
          v->pressed = pressed;
          RedrawScrollBar(hwnd, bar);
        }
      }
      continue;
    }
    if (msg.hwnd == hwnd && msg.message == WM_TIMER && msg.wParam == kScrollTimer) {
      if (part != ScrollPart::Thumb && v->pressed == static_cast<int>(part)) {
        // Page scrolling stops when the thumb reaches the mouse.
        g = BarGeometry(hwnd, bar, *v);
        if (part == ScrollPart::ArrowUp || part == ScrollPart::ArrowDown || HitScrollBar(g, p) == part) send(code, 0);
      }
      SetTimer(hwnd, kScrollTimer, 50, nullptr);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(hwnd, kScrollTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  v = ScrollValuesOf(hwnd, bar, false);
  if (!v) return;
  v->pressed = 0;
  if (part == ScrollPart::Thumb) {
    int pos = v->trackPos;
    send(SB_THUMBPOSITION, pos);
    v = ScrollValuesOf(hwnd, bar, false);
    if (!v) return;
    v->tracking = false;
  }
  RedrawScrollBar(hwnd, bar);
  send(SB_ENDSCROLL, 0);
}

}  // namespace user32

using namespace user32;

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!ValidInfo(lpsi) || (nBar != SB_HORZ && nBar != SB_VERT && nBar != SB_CTL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (nBar == SB_CTL)
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  return ApplyScrollInfo(hwnd, nBar, *lpsi, redraw);
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!ValidInfo(lpsi) || !(lpsi->fMask & SIF_ALL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nBar == SB_CTL)
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  if (!HasBar(hwnd, nBar)) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  return ReadScrollInfo(hwnd, nBar, lpsi);
}

int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof(si), SIF_POS};
  if (!GetScrollInfo(hWnd, nBar, &si) && nBar != SB_HORZ && nBar != SB_VERT) return 0;
  int previous = si.nPos;
  si.fMask = SIF_POS;
  si.nPos = nPos;
  if (!SetScrollInfo(hWnd, nBar, &si, bRedraw) && GetLastError() == ERROR_INVALID_WINDOW_HANDLE) return 0;
  return previous;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO si{sizeof(si), SIF_POS};
  return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (static_cast<int64_t>(nMaxPos) - nMinPos > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO si{sizeof(si), SIF_RANGE};
  si.nMin = nMinPos;
  si.nMax = nMaxPos;
  SetLastError(0);
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  DWORD error = GetLastError();
  return error == ERROR_INVALID_WINDOW_HANDLE || error == ERROR_INVALID_PARAMETER ? FALSE : TRUE;
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  if (!lpMinPos || !lpMaxPos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO si{sizeof(si), SIF_RANGE};
  *lpMinPos = *lpMaxPos = 0;
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (GetScrollInfo(hWnd, nBar, &si)) {
    *lpMinPos = si.nMin;
    *lpMaxPos = si.nMax;
  }
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  switch (wBar) {
    case SB_CTL: ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE); return TRUE;
    case SB_HORZ:
    case SB_VERT:
    case SB_BOTH: SetBarShown(hWnd, wBar, bShow != 0); return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  wArrows &= ESB_DISABLE_BOTH;
  bool changed = false;
  auto apply = [&](int bar) {
    ScrollValues *v = ScrollValuesOf(hWnd, bar, true);
    if (!v || v->disabledArrows == wArrows) return;
    v->disabledArrows = wArrows;
    changed = true;
    RedrawScrollBar(hWnd, bar);
  };
  switch (wSBflags) {
    case SB_CTL:
    case SB_HORZ:
    case SB_VERT: apply(static_cast<int>(wSBflags)); break;
    case SB_BOTH:
      apply(SB_HORZ);
      apply(SB_VERT);
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  return changed ? TRUE : FALSE;
}
