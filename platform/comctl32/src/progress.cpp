// The progress bar ("msctls_progress32").
#include <algorithm>

#include "comctl_private.h"

namespace comctl {
namespace {

struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};

void Paint(HWND hwnd, Progress *p, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  Fill(hdc, rc, p->back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : p->back);
  SunkenFrame(hdc, rc);
  InflateRect(&rc, -2, -2);
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  bool vertical = style & PBS_VERTICAL;
  int range = p->high - p->low;
  if (range <= 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
  long long done = static_cast<long long>(p->pos - p->low);
  COLORREF colour = p->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p->bar;
  int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
  int filled = static_cast<int>(done * length / range);
  if (style & PBS_SMOOTH) {
    RECT bar = rc;
    if (vertical) bar.top = bar.bottom - filled; else bar.right = bar.left + filled;
    Fill(hdc, bar, colour);
    return;
  }
  // Classic look: blocks of two thirds of the bar's thickness with a gap of two pixels.
  int thickness = vertical ? rc.right - rc.left : rc.bottom - rc.top;
  int block = std::max(2, thickness * 2 / 3);
  for (int at = 0; at < filled; at += block + 2) {
    int len = std::min(block, length - at);
    RECT b = rc;
    if (vertical) { b.bottom = rc.bottom - at; b.top = b.bottom - len; }
    else { b.left = rc.left + at; b.right = b.left + len; }
    Fill(hdc, b, colour);
  }
}

int SetPos(HWND hwnd, Progress *p, int pos) {
  int old = p->pos;
  p->pos = std::clamp(pos, std::min(p->low, p->high), std::max(p->low, p->high));
  if (p->pos != old) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Progress *p = State<Progress>(hwnd);
  if (!p && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      CreateState<Progress>(hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
      DestroyState<Progress>(hwnd);
      return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, p, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case PBM_SETRANGE: {
      LRESULT old = MAKELONG(p->low, p->high);
      p->low = LOWORD(lp);
      p->high = HIWORD(lp);
      SetPos(hwnd, p, p->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(p->low, p->high);
      p->low = static_cast<int>(wp);
      p->high = static_cast<int>(lp);
      SetPos(hwnd, p, p->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto *r = reinterpret_cast<PBRANGE *>(lp)) { r->iLow = p->low; r->iHigh = p->high; }
      return wp ? p->low : p->high;
    }
    case PBM_SETPOS: return SetPos(hwnd, p, static_cast<int>(wp));
    case PBM_DELTAPOS: return SetPos(hwnd, p, p->pos + static_cast<int>(wp));
    case PBM_GETPOS: return p->pos;
    case PBM_SETSTEP: { int old = p->step; p->step = static_cast<int>(wp); return old; }
    case PBM_GETSTEP: return p->step;
    case PBM_STEPIT: {
      int old = p->pos;
      int next = p->pos + p->step;
      if (next > p->high) next = p->low + (next - p->high);  // wraps around as the system's does
      SetPos(hwnd, p, next);
      return old;
    }
    case PBM_SETBARCOLOR: { COLORREF old = p->bar; p->bar = static_cast<COLORREF>(lp); InvalidateRect(hwnd, nullptr, FALSE); return old; }
    case PBM_SETBKCOLOR: { COLORREF old = p->back; p->back = static_cast<COLORREF>(lp); InvalidateRect(hwnd, nullptr, FALSE); return old; }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void RegisterProgress() { RegisterControlClass(PROGRESS_CLASSW, ProgressProc); }

}  // namespace comctl
