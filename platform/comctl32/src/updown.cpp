// The up-down control ("msctls_updown32"): two arrow buttons that step a value, shown in a buddy.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "comctl_private.h"

namespace comctl {
namespace {

constexpr UINT_PTR kRepeatTimer = 1;

struct UpDown {
  int low = 100, high = 0, pos = 0;  // the system's default range runs from 100 down to 0
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel{{0, 1}};
  int base = 10;
  int pressed = 0;  // +1 the up/right arrow, -1 the down/left one
  DWORD heldTicks = 0;
};

bool Horizontal(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE) & UDS_HORZ; }

void ShowInBuddy(HWND hwnd, UpDown *u) {
  if (!u->buddy || !(GetWindowLongW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return;
  char buf[40];
  bool thousands = !(GetWindowLongW(hwnd, GWL_STYLE) & UDS_NOTHOUSANDS);
  if (u->base == 16) {
    snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(u->pos));
  } else {
    snprintf(buf, sizeof buf, "%d", u->pos);
    if (thousands) {
      std::string digits = buf, out;
      size_t start = digits[0] == '-' ? 1 : 0;
      for (size_t i = start; i < digits.size(); ++i) {
        out += digits[i];
        size_t left = digits.size() - i - 1;
        if (left && left % 3 == 0) out += ',';
      }
      snprintf(buf, sizeof buf, "%s%s", start ? "-" : "", out.c_str());
    }
  }
  WCHAR w[40];
  int i = 0;
  for (; buf[i]; ++i) w[i] = static_cast<WCHAR>(buf[i]);
  w[i] = 0;
  SetWindowTextW(u->buddy, w);
}

// Takes the buddy's number when it has one; false when its text is not a number.
bool ReadBuddy(HWND hwnd, UpDown *u) {
  if (!u->buddy || !(GetWindowLongW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return true;
  std::u16string text = WindowText(u->buddy);
  long long value = 0;
  bool neg = false, any = false;
  size_t i = 0;
  if (i < text.size() && text[i] == u'-') { neg = true; ++i; }
  if (u->base == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    int d;
    if (c == u',' && u->base == 10) continue;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (u->base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (u->base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    value = value * u->base + d;
    if (value > 0x7fffffff) return false;
    any = true;
  }
  if (!any) return false;
  int v = static_cast<int>(neg ? -value : value);
  if (v < std::min(u->low, u->high) || v > std::max(u->low, u->high)) return false;
  u->pos = v;
  return true;
}

int Increment(UpDown *u) {
  int inc = 1;
  DWORD secs = u->heldTicks / 1000;
  for (const auto &a : u->accel)
    if (secs >= a.nSec) inc = static_cast<int>(a.nInc);
  return inc;
}

void Step(HWND hwnd, UpDown *u, int direction) {
  ReadBuddy(hwnd, u);
  int delta = direction * Increment(u);
  if (u->low > u->high) delta = -delta;  // a reversed range counts down on the up arrow
  NMUPDOWN nm = {};
  nm.iPos = u->pos;
  nm.iDelta = delta;
  if (Notify(hwnd, UDN_DELTAPOS, &nm.hdr)) return;
  delta = nm.iDelta;
  int lo = std::min(u->low, u->high), hi = std::max(u->low, u->high);
  long long next = static_cast<long long>(u->pos) + delta;
  if (next > hi) next = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_WRAP) ? hi : lo;
  if (next != u->pos) {
    u->pos = static_cast<int>(next);
    ShowInBuddy(hwnd, u);
  }
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageW(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, u->pos),
                 reinterpret_cast<LPARAM>(hwnd));
}

void EndScroll(HWND hwnd, UpDown *u) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageW(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, u->pos),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Places the control beside its buddy (UDS_ALIGNRIGHT/LEFT) and narrows the buddy to make room.
void Align(HWND hwnd, UpDown *u) {
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  if (!u->buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  HWND parent = GetParent(hwnd);
  RECT b;
  GetWindowRect(u->buddy, &b);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&b), 2);
  RECT self;
  GetWindowRect(hwnd, &self);
  int width = self.right - self.left;
  if (width <= 0) width = GetSystemMetrics(SM_CXVSCROLL);
  int height = b.bottom - b.top;
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(u->buddy, nullptr, b.left, b.top, b.right - b.left - width + 2, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, b.right - width, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(u->buddy, nullptr, b.left + width - 2, b.top, b.right - b.left - width + 2, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, b.left, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void HalfRects(HWND hwnd, RECT *first, RECT *second) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  *first = *second = rc;
  if (Horizontal(hwnd)) {
    first->right = second->left = (rc.left + rc.right) / 2;  // first: left (down), second: right (up)
  } else {
    first->bottom = second->top = (rc.top + rc.bottom) / 2;  // first: up, second: down
  }
}

void DrawArrow(HDC hdc, RECT r, UINT kind, bool pressed) {
  DrawFrameControl(hdc, &r, DFC_SCROLL, kind | (pressed ? DFCS_PUSHED : 0));
}

void Paint(HWND hwnd, UpDown *u, HDC hdc) {
  RECT a, b;
  HalfRects(hwnd, &a, &b);
  if (Horizontal(hwnd)) {
    DrawArrow(hdc, a, DFCS_SCROLLLEFT, u->pressed < 0);
    DrawArrow(hdc, b, DFCS_SCROLLRIGHT, u->pressed > 0);
  } else {
    DrawArrow(hdc, a, DFCS_SCROLLUP, u->pressed > 0);
    DrawArrow(hdc, b, DFCS_SCROLLDOWN, u->pressed < 0);
  }
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  UpDown *u = State<UpDown>(hwnd);
  if (!u && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: CreateState<UpDown>(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_NCDESTROY: DestroyState<UpDown>(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_CREATE:
      if (GetWindowLongW(hwnd, GWL_STYLE) & UDS_AUTOBUDDY) {
        u->buddy = GetWindow(hwnd, GW_HWNDPREV);
        Align(hwnd, u);
        ShowInBuddy(hwnd, u);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, u, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN: {
      RECT a, b;
      HalfRects(hwnd, &a, &b);
      POINT pt = {XOf(lp), YOf(lp)};
      bool inFirst = PtInRect(&a, pt);
      u->pressed = Horizontal(hwnd) ? (inFirst ? -1 : 1) : (inFirst ? 1 : -1);
      u->heldTicks = 0;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      if (u->buddy) SetFocus(u->buddy);
      Step(hwnd, u, u->pressed);
      SetTimer(hwnd, kRepeatTimer, 400, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wp == kRepeatTimer && u->pressed) {
        u->heldTicks += 100;
        SetTimer(hwnd, kRepeatTimer, 100, nullptr);
        Step(hwnd, u, u->pressed);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (u->pressed) {
        u->pressed = 0;
        KillTimer(hwnd, kRepeatTimer);
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        EndScroll(hwnd, u);
      }
      return 0;
    case UDM_SETRANGE:
      u->high = static_cast<short>(LOWORD(lp));
      u->low = static_cast<short>(HIWORD(lp));
      return 0;
    case UDM_GETRANGE: return MAKELONG(u->high, u->low);
    case UDM_SETRANGE32: u->low = static_cast<int>(wp); u->high = static_cast<int>(lp); return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int *>(wp) = u->low;
      if (lp) *reinterpret_cast<int *>(lp) = u->high;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = u->pos;
      int v = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp);
      u->pos = std::clamp(v, std::min(u->low, u->high), std::max(u->low, u->high));
      ShowInBuddy(hwnd, u);
      return msg == UDM_SETPOS ? static_cast<short>(old) : old;
    }
    case UDM_GETPOS: {
      bool ok = ReadBuddy(hwnd, u);
      return MAKELONG(u->pos, ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = ReadBuddy(hwnd, u);
      if (lp) *reinterpret_cast<BOOL *>(lp) = ok ? FALSE : TRUE;
      return u->pos;
    }
    case UDM_SETBUDDY: {
      HWND old = u->buddy;
      u->buddy = reinterpret_cast<HWND>(wp);
      Align(hwnd, u);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETACCEL: {
      if (!lp || !wp) return FALSE;
      auto *a = reinterpret_cast<const UDACCEL *>(lp);
      u->accel.assign(a, a + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      UINT n = static_cast<UINT>(u->accel.size());
      if (wp && lp) {
        UINT want = *reinterpret_cast<UINT *>(wp);
        std::copy_n(u->accel.begin(), std::min(want, n), reinterpret_cast<UDACCEL *>(lp));
      }
      return n;
    }
    case UDM_SETBASE: {
      if (wp != 10 && wp != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wp);
      return old;
    }
    case UDM_GETBASE: return u->base;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void RegisterUpDown() { RegisterControlClass(UPDOWN_CLASSW, UpDownProc); }

}  // namespace comctl
