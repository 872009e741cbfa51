// The non-client area's layout: frame widths, the caption and its buttons, and hit testing.
#include "nonclient.h"

#include "user_private.h"

namespace user32 {

HICON SmallIconOf(const Window *w) {
  if (w->iconSmall) return w->iconSmall;
  if (w->cls->iconSmall) return w->cls->iconSmall;
  if (w->iconBig) return w->iconBig;
  return w->cls->icon;
}

int FrameWidth(DWORD style, DWORD exStyle) {
  if (style & WS_MINIMIZE) return 0;
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

FrameLayout LayoutFrame(const Window *w) {
  FrameLayout f{};
  const DWORD style = w->style, exStyle = w->exStyle;
  const int width = Width(w->rect), height = Height(w->rect);
  f.window = RECT{0, 0, width, height};
  f.client = w->client;
  OffsetRect(&f.client, -w->rect.left, -w->rect.top);
  f.frame = FrameWidth(style, exStyle);
  f.mirrored = IsMirrored(w);
  if ((style & WS_CAPTION) == WS_CAPTION && !(style & WS_MINIMIZE)) {
    const bool tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
    const int h = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION) - 1;  // the last line is a border
    f.hasCaption = true;
    f.caption = RECT{f.frame, f.frame, width - f.frame, f.frame + h};
    const int bw = (tool ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CXSIZE)) - 2;
    const int bh = h - 4;
    int right = f.caption.right - 2;
    const int top = f.caption.top + 2;
    if (style & WS_SYSMENU) {
      f.close = RECT{right - bw, top, right, top + bh};
      f.hasClose = true;
      right -= bw + 2;
      if (!tool && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
        f.maximize = RECT{right - bw, top, right, top + bh};
        f.minimize = RECT{right - 2 * bw, top, right - bw, top + bh};
        f.hasMinMax = true;
        right -= 2 * bw + 2;
      }
      // Overlapped windows with an icon show it as the system-menu button; dialog frames do not.
      if (!tool && !(exStyle & WS_EX_DLGMODALFRAME) && SmallIconOf(w)) {
        f.icon = RECT{f.caption.left + 1, f.caption.top + 1, f.caption.left + 1 + GetSystemMetrics(SM_CXSMICON),
                      f.caption.top + 1 + GetSystemMetrics(SM_CYSMICON)};
        f.hasIcon = true;
      }
    }
    f.textRight = right - 2;
  }
  if (w->menu && !(style & WS_CHILD)) {
    int top = f.hasCaption ? f.caption.bottom + 1 : f.frame;
    f.menuBar = RECT{f.frame, top, width - f.frame, top + GetSystemMetrics(SM_CYMENU) - 1};
    f.hasMenuBar = true;
  }
  if (style & WS_VSCROLL) {
    const int sw = GetSystemMetrics(SM_CXVSCROLL);
    const bool left = ((exStyle & WS_EX_LEFTSCROLLBAR) != 0) != f.mirrored;
    f.vscroll = left ? RECT{f.client.left - sw, f.client.top, f.client.left, f.client.bottom}
                     : RECT{f.client.right, f.client.top, f.client.right + sw, f.client.bottom};
    f.hasVScroll = true;
  }
  if (style & WS_HSCROLL) {
    const int sh = GetSystemMetrics(SM_CYHSCROLL);
    f.hscroll = RECT{f.client.left, f.client.bottom, f.client.right, f.client.bottom + sh};
    f.hasHScroll = true;
  }
  if (f.mirrored) {
    // A mirrored window keeps its caption buttons on the left.
    auto flip = [&](RECT &r) {
      RECT m{width - r.right, r.top, width - r.left, r.bottom};
      r = m;
    };
    flip(f.close);
    flip(f.maximize);
    flip(f.minimize);
    flip(f.icon);
  }
  return f;
}

LRESULT DefaultHitTest(HWND hwnd, POINT screen) {
  FrameLayout f;
  DWORD style;
  POINT p;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return HTERROR;
    POINT o = WindowOriginOnScreen(w);
    p = POINT{screen.x - o.x, screen.y - o.y};
    f = LayoutFrame(w);
    style = w->style;
  }
  if (!PtInRect(&f.window, p)) return HTNOWHERE;
  if (style & WS_MINIMIZE) return HTCAPTION;
  if (PtInRect(&f.client, p)) return HTCLIENT;
  if (f.hasVScroll && PtInRect(&f.vscroll, p)) return HTVSCROLL;
  if (f.hasHScroll && PtInRect(&f.hscroll, p)) return HTHSCROLL;
  if (f.hasVScroll && f.hasHScroll && p.y >= f.hscroll.top && p.y < f.hscroll.bottom) return HTSIZE;
  if (style & WS_THICKFRAME) {
    const int fw = f.frame, corner = GetSystemMetrics(SM_CYCAPTION) + fw;
    const int w = f.window.right, h = f.window.bottom;
    const bool left = p.x < fw, right = p.x >= w - fw, top = p.y < fw, bottom = p.y >= h - fw;
    if (left || right || top || bottom) {
      const bool nearLeft = p.x < corner, nearRight = p.x >= w - corner;
      const bool nearTop = p.y < corner, nearBottom = p.y >= h - corner;
      if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
      if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
      if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
      if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
      if (top) return HTTOP;
      if (bottom) return HTBOTTOM;
      return left ? HTLEFT : HTRIGHT;
    }
  }
  if (f.hasCaption && p.y >= f.caption.top && p.y < f.caption.bottom + 1 && p.x >= f.caption.left &&
      p.x < f.caption.right) {
    if (f.hasClose && PtInRect(&f.close, p)) return HTCLOSE;
    if (f.hasMinMax && PtInRect(&f.maximize, p)) return HTMAXBUTTON;
    if (f.hasMinMax && PtInRect(&f.minimize, p)) return HTMINBUTTON;
    if (f.hasIcon && PtInRect(&f.icon, p)) return HTSYSMENU;
    return HTCAPTION;
  }
  if (f.hasMenuBar && PtInRect(&f.menuBar, p)) return HTMENU;
  return HTBORDER;
}

}  // namespace user32
