// The trackbar ("msctls_trackbar32"): a thumb on a channel, WM_HSCROLL/WM_VSCROLL with TB_* codes.
#include <algorithm>

#include "comctl_private.h"

namespace comctl {
namespace {

constexpr int kThumbWidth = 11;
constexpr int kThumbLength = 21;

struct Trackbar {
  int min = 0, max = 100, pos = 0, line = 1, page = 20, freq = 1;
  bool dragging = false;
  int dragOffset = 0;
  HFONT font = nullptr;
};

bool Vertical(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE) & TBS_VERT; }

RECT Channel(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT ch;
  if (Vertical(hwnd)) {
    ch = {rc.left + 8, rc.top + 8, rc.left + 12, rc.bottom - 8};
  } else {
    ch = {rc.left + 8, rc.top + 8, rc.right - 8, rc.top + 12};
  }
  if (ch.right < ch.left) ch.right = ch.left;
  if (ch.bottom < ch.top) ch.bottom = ch.top;
  return ch;
}

int Offset(HWND hwnd, Trackbar *t, int value) {
  RECT ch = Channel(hwnd);
  int length = Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left;
  int range = t->max - t->min;
  if (range <= 0) return 0;
  return static_cast<int>(static_cast<long long>(value - t->min) * length / range);
}

RECT Thumb(HWND hwnd, Trackbar *t) {
  RECT ch = Channel(hwnd);
  int at = Offset(hwnd, t, t->pos);
  if (Vertical(hwnd)) {
    int y = ch.top + at;
    return {ch.left - 8, y - kThumbWidth / 2, ch.left - 8 + kThumbLength, y + kThumbWidth / 2 + 1};
  }
  int x = ch.left + at;
  return {x - kThumbWidth / 2, ch.top - 6, x + kThumbWidth / 2 + 1, ch.top - 6 + kThumbLength};
}

int ValueAt(HWND hwnd, Trackbar *t, int coord) {
  RECT ch = Channel(hwnd);
  bool v = Vertical(hwnd);
  int length = v ? ch.bottom - ch.top : ch.right - ch.left;
  int off = coord - (v ? ch.top : ch.left);
  if (length <= 0) return t->min;
  long long range = t->max - t->min;
  int value = t->min + static_cast<int>((off * range + length / 2) / length);
  return std::clamp(value, t->min, t->max);
}

void Scroll(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageW(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(hwnd));
}

void Move(HWND hwnd, Trackbar *t, int pos) {
  pos = std::clamp(pos, t->min, t->max);
  if (pos == t->pos) return;
  t->pos = pos;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void DrawTics(HWND hwnd, Trackbar *t, HDC hdc) {
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  if (style & TBS_NOTICKS) return;
  RECT ch = Channel(hwnd);
  bool v = Vertical(hwnd);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(hdc, pen);
  int step = (style & TBS_AUTOTICKS) ? std::max(1, t->freq) : std::max(1, t->max - t->min);
  for (int value = t->min;; value += step) {
    if (value > t->max) value = t->max;
    int at = Offset(hwnd, t, value);
    int len = (value == t->min || value == t->max) ? 4 : 3;
    if (v) {
      MoveToEx(hdc, ch.left + kThumbLength - 4, ch.top + at, nullptr);
      LineTo(hdc, ch.left + kThumbLength - 4 + len, ch.top + at);
    } else {
      MoveToEx(hdc, ch.left + at, ch.top + 16, nullptr);
      LineTo(hdc, ch.left + at, ch.top + 16 + len);
    }
    if (value == t->max) break;
  }
  SelectObject(hdc, old);
  DeleteObject(pen);
}

void DrawThumb(HDC hdc, RECT th, bool pressed, bool vertical) {
  // The classic thumb: a raised box pointing down (or right) to the tics.
  FillRect(hdc, &th, GetSysColorBrush(pressed ? COLOR_3DLIGHT : COLOR_BTNFACE));
  RECT body = th;
  if (vertical) body.right -= 5; else body.bottom -= 5;
  DrawEdge(hdc, &body, EDGE_RAISED, vertical ? BF_LEFT | BF_TOP | BF_BOTTOM : BF_LEFT | BF_TOP | BF_RIGHT);
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  HGDIOBJ old = SelectObject(hdc, light);
  RECT rb = {th.left, th.top, th.right - 1, th.bottom - 1};
  if (vertical) {
    int mid = (rb.top + rb.bottom) / 2;
    MoveToEx(hdc, body.right - 1, rb.top, nullptr); LineTo(hdc, rb.right, mid);
    SelectObject(hdc, dark);
    MoveToEx(hdc, body.right - 1, rb.bottom, nullptr); LineTo(hdc, rb.right, mid);
    MoveToEx(hdc, rb.left, rb.bottom, nullptr); LineTo(hdc, body.right, rb.bottom);
  } else {
    int mid = (rb.left + rb.right) / 2;
    MoveToEx(hdc, rb.left, body.bottom - 1, nullptr); LineTo(hdc, mid, rb.bottom);
    SelectObject(hdc, dark);
    MoveToEx(hdc, rb.right, body.bottom - 1, nullptr); LineTo(hdc, mid, rb.bottom);
    SelectObject(hdc, shadow);
    MoveToEx(hdc, rb.right - 1, body.bottom - 1, nullptr); LineTo(hdc, mid, rb.bottom - 1);
  }
  SelectObject(hdc, old);
  DeleteObject(light);
  DeleteObject(dark);
  DeleteObject(shadow);
}

void Paint(HWND hwnd, Trackbar *t, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HWND parent = GetParent(hwnd);
  HBRUSH back = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                                               reinterpret_cast<LPARAM>(hwnd)))
                       : nullptr;
  FillRect(hdc, &rc, back ? back : GetSysColorBrush(COLOR_BTNFACE));
  NMCUSTOMDRAW cd = {};
  LRESULT want = CustomDraw(hwnd, &cd, CDDS_PREPAINT, hdc, rc);
  if (want & CDRF_SKIPDEFAULT) return;
  bool items = want & CDRF_NOTIFYITEMDRAW;
  auto part = [&](DWORD_PTR spec, RECT r, auto draw) {
    LRESULT answer = items ? CustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT, hdc, r, spec) : 0;
    if (!(answer & CDRF_SKIPDEFAULT)) draw();
    if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, &cd, CDDS_ITEMPOSTPAINT, hdc, r, spec);
  };
  part(TBCD_TICS, rc, [&] { DrawTics(hwnd, t, hdc); });
  RECT ch = Channel(hwnd);
  RECT chFrame = ch;
  part(TBCD_CHANNEL, chFrame, [&] {
    RECT r = chFrame;
    FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
  });
  RECT th = Thumb(hwnd, t);
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & TBS_NOTHUMB))
    part(TBCD_THUMB, th, [&] { DrawThumb(hdc, th, t->dragging, Vertical(hwnd)); });
  if (GetFocus() == hwnd) {
    RECT f = rc;
    DrawFocusRect(hdc, &f);
  }
  if (want & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, &cd, CDDS_POSTPAINT, hdc, rc);
}

void Key(HWND hwnd, Trackbar *t, UINT vk) {
  int code;
  int pos = t->pos;
  switch (vk) {
    case VK_LEFT: case VK_UP: code = TB_LINEUP; pos -= t->line; break;
    case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; pos += t->line; break;
    case VK_PRIOR: code = TB_PAGEUP; pos -= t->page; break;
    case VK_NEXT: code = TB_PAGEDOWN; pos += t->page; break;
    case VK_HOME: code = TB_TOP; pos = t->min; break;
    case VK_END: code = TB_BOTTOM; pos = t->max; break;
    default: return;
  }
  Move(hwnd, t, pos);
  Scroll(hwnd, code, 0);
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Trackbar *t = State<Trackbar>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: CreateState<Trackbar>(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_NCDESTROY: DestroyState<Trackbar>(hwnd); return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      Paint(hwnd, t, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT: t->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_KEYDOWN: Key(hwnd, t, static_cast<UINT>(wp)); return 0;
    case WM_KEYUP:
      if (wp == VK_LEFT || wp == VK_RIGHT || wp == VK_UP || wp == VK_DOWN || wp == VK_PRIOR || wp == VK_NEXT ||
          wp == VK_HOME || wp == VK_END)
        Scroll(hwnd, TB_ENDTRACK, 0);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN: {
      POINT pt = {XOf(lp), YOf(lp)};
      if (GetFocus() != hwnd) SetFocus(hwnd);
      RECT th = Thumb(hwnd, t);
      bool v = Vertical(hwnd);
      SetCapture(hwnd);
      if (PtInRect(&th, pt)) {
        t->dragging = true;
        RECT ch = Channel(hwnd);
        int at = (v ? ch.top : ch.left) + Offset(hwnd, t, t->pos);
        t->dragOffset = (v ? pt.y : pt.x) - at;
        InvalidateRect(hwnd, nullptr, FALSE);
      } else {
        bool before = v ? pt.y < th.top : pt.x < th.left;
        Move(hwnd, t, t->pos + (before ? -t->page : t->page));
        Scroll(hwnd, before ? TB_PAGEUP : TB_PAGEDOWN, 0);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t->dragging) {
        int coord = (Vertical(hwnd) ? YOf(lp) : XOf(lp)) - t->dragOffset;
        int value = ValueAt(hwnd, t, coord);
        if (value != t->pos) {
          Move(hwnd, t, value);
          Scroll(hwnd, TB_THUMBTRACK, t->pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) {
        bool was = t->dragging;
        t->dragging = false;
        ReleaseCapture();
        if (was) Scroll(hwnd, TB_THUMBPOSITION, t->pos);
        Scroll(hwnd, TB_ENDTRACK, 0);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_CAPTURECHANGED: t->dragging = false; return 0;
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->min;
    case TBM_GETRANGEMAX: return t->max;
    case TBM_SETPOS: {
      int pos = std::clamp(static_cast<int>(lp), t->min, t->max);
      t->pos = pos;
      if (wp) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case TBM_SETRANGE:
      t->min = static_cast<short>(LOWORD(lp));
      t->max = static_cast<short>(HIWORD(lp));
      t->pos = std::clamp(t->pos, t->min, std::max(t->min, t->max));
      if (wp) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case TBM_SETRANGEMIN: t->min = static_cast<int>(lp); t->pos = std::max(t->pos, t->min); if (wp) InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case TBM_SETRANGEMAX: t->max = static_cast<int>(lp); t->pos = std::min(t->pos, t->max); if (wp) InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case TBM_SETTICFREQ: t->freq = static_cast<int>(wp); InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case TBM_GETNUMTICS: {
      if (GetWindowLongW(hwnd, GWL_STYLE) & TBS_NOTICKS) return 0;
      int f = std::max(1, t->freq);
      return (t->max - t->min) / f + 1 + ((t->max - t->min) % f ? 1 : 0);
    }
    case TBM_SETPAGESIZE: { int old = t->page; t->page = static_cast<int>(lp); return old; }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETLINESIZE: { int old = t->line; t->line = static_cast<int>(lp); return old; }
    case TBM_GETLINESIZE: return t->line;
    case TBM_GETTHUMBRECT: if (lp) *reinterpret_cast<RECT *>(lp) = Thumb(hwnd, t); return 0;
    case TBM_GETCHANNELRECT: if (lp) *reinterpret_cast<RECT *>(lp) = Channel(hwnd); return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void RegisterTrackbar() { RegisterControlClass(TRACKBAR_CLASSW, TrackbarProc); }

}  // namespace comctl
