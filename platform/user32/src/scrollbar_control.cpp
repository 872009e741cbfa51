// The "ScrollBar" class: horizontal and vertical bar controls and size boxes, the SBM_*
// messages, clicks and the keyboard, WM_HSCROLL/WM_VSCROLL to the parent.
#include "scrollbar_private.h"
#include "system_classes.h"

namespace user32 {
namespace {

struct ScrollControlState {
  ScrollValues values;
};

bool IsSizeBox(DWORD style) { return (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

void Notify(HWND hwnd, WORD code) {
  HWND target = NotifyTarget(hwnd);
  if (!target) return;
  SendMessageW(target, (StyleOf(hwnd) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0),
               reinterpret_cast<LPARAM>(hwnd));
}

// SBS_TOPALIGN and the others give the bar its standard thickness at one edge of its rectangle.
void Align(HWND hwnd, const CREATESTRUCTW &cs) {
  DWORD style = static_cast<DWORD>(cs.style);
  if (IsSizeBox(style)) return;
  int x = cs.x, y = cs.y, w = cs.cx, h = cs.cy;
  if (style & SBS_VERT) {
    int width = GetSystemMetrics(SM_CXVSCROLL);
    if (style & SBS_LEFTALIGN) w = width;
    else if (style & SBS_RIGHTALIGN) {
      x += w - width;
      w = width;
    } else {
      return;
    }
  } else {
    int height = GetSystemMetrics(SM_CYHSCROLL);
    if (style & SBS_TOPALIGN) h = height;
    else if (style & SBS_BOTTOMALIGN) {
      y += h - height;
      h = height;
    } else {
      return;
    }
  }
  SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND hwnd, HDC dc, const ScrollControlState &s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  DWORD style = StyleOf(hwnd);
  if (IsSizeBox(style)) {
    DrawFrameControl(dc, &rc, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    return;
  }
  HWND target = NotifyTarget(hwnd);
  auto brush = target ? reinterpret_cast<HBRUSH>(SendMessageW(
                            target, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)))
                      : nullptr;
  // The parent's default answer leaves the classic dithered track.
  if (brush == GetSysColorBrush(COLOR_SCROLLBAR) || IsHollowBrush(brush)) brush = nullptr;
  bool enabled = IsWindowEnabled(hwnd) != 0;
  ScrollGeometry g = LayoutScrollBar(rc, (style & SBS_VERT) != 0, s.values, enabled);
  PaintScrollBar(dc, g, s.values, enabled, static_cast<ScrollPart>(s.values.pressed), brush);
}

WORD KeyCode(WPARAM vk) {
  switch (vk) {
    case VK_UP:
    case VK_LEFT: return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return 0xFFFF;
  }
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *s = ControlState<ScrollControlState>(hwnd);
  if (!s && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      AttachControlState<ScrollControlState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE: Align(hwnd, *reinterpret_cast<CREATESTRUCTW *>(lParam)); return 0;
    case WM_NCDESTROY:
      DetachControlState<ScrollControlState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControl(hwnd, msg, wParam, [&](HDC dc) { Paint(hwnd, dc, *s); });
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (IsSizeBox(StyleOf(hwnd))) return 0;
      if ((StyleOf(hwnd) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(hwnd, &pt);
      TrackScrollBar(hwnd, SB_CTL, pt);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code = KeyCode(wParam);
      if (code != 0xFFFF) Notify(hwnd, code);
      return 0;
    }
    case WM_KEYUP:
      if (KeyCode(wParam) != 0xFFFF) Notify(hwnd, SB_ENDSCROLL);
      return 0;
    case SBM_SETPOS: {
      int previous = s->values.pos;
      SCROLLINFO si{sizeof(si), SIF_POS};
      si.nPos = static_cast<int>(wParam);
      ApplyScrollInfo(hwnd, SB_CTL, si, static_cast<BOOL>(lParam));
      return previous;
    }
    case SBM_GETPOS: return s->values.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int previous = s->values.pos;
      SCROLLINFO si{sizeof(si), SIF_RANGE};
      si.nMin = static_cast<int>(wParam);
      si.nMax = static_cast<int>(lParam);
      ApplyScrollInfo(hwnd, SB_CTL, si, msg == SBM_SETRANGEREDRAW);
      return previous;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<LPINT>(wParam) = s->values.min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = s->values.max;
      return 0;
    case SBM_ENABLE_ARROWS:
      s->values.disabledArrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      Redraw(hwnd);
      return TRUE;
    case SBM_SETSCROLLINFO: {
      auto *si = reinterpret_cast<LPCSCROLLINFO>(lParam);
      if (!si) return 0;
      return ApplyScrollInfo(hwnd, SB_CTL, *si, static_cast<BOOL>(wParam));
    }
    case SBM_GETSCROLLINFO: {
      auto *si = reinterpret_cast<LPSCROLLINFO>(lParam);
      if (!si) return FALSE;
      return ReadScrollInfo(hwnd, SB_CTL, si);
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterScrollBar() {
  RegisterControlClass(u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 32512);
}
const SystemClassInit g_scrollBar(RegisterScrollBar);

}  // namespace

ScrollValues *ControlScrollValues(HWND hwnd) {
  if (GetClassLongPtrW(hwnd, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(ScrollBarProc)) return nullptr;
  auto *s = ControlState<ScrollControlState>(hwnd);
  return s ? &s->values : nullptr;
}

}  // namespace user32
