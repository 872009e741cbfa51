// Painting the non-client area: borders and edges, the title bar with its text and buttons, the
// menu bar, and the window scroll bars through the scroll-bar code's hooks.
#include <algorithm>
#include <mutex>

#include "nonclient.h"
#include "system_classes.h"
#include "user_private.h"
#include "winplat/gdi.h"

using namespace user32;

// Icons are drawn by the image code, which a build of user32 may leave out.
#pragma weak DrawIconEx

namespace user32 {
// An unmirrored DC over the whole window (paint.cpp).
HDC FrameDC(HWND hwnd);
std::vector<wstring> MenuBarTexts(HMENU menu);
}  // namespace user32

namespace {

std::mutex g_hooksLock;
ScrollBarHooks g_scrollBars{nullptr, nullptr};

void Fill(HDC dc, const RECT &r, COLORREF color) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  HBRUSH b = CreateSolidBrush(color);
  winplat::gdi::FillRectWithBrush(dc, r, b, PATCOPY);
  DeleteObject(b);
}

// A two-colour ring one pixel wide: |light| on the top and left, |dark| on the bottom and right.
void Ring(HDC dc, const RECT &r, int light, int dark) {
  Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, GetSysColor(light));
  Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, GetSysColor(light));
  Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, GetSysColor(dark));
  Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, GetSysColor(dark));
}

void RaisedEdge(HDC dc, RECT r) {
  Ring(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
  InflateRect(&r, -1, -1);
  Ring(dc, r, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
}

void SunkenEdge(HDC dc, RECT r) {
  Ring(dc, r, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
  InflateRect(&r, -1, -1);
  Ring(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

HFONT CaptionFont() {
  static HFONT font = CreateFontW(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  return font;
}

void Gradient(HDC dc, const RECT &r, COLORREF from, COLORREF to) {
  const int w = r.right - r.left;
  for (int x = 0; x < w; ++x) {
    auto mix = [&](int a, int b) { return a + (b - a) * x / (w > 1 ? w - 1 : 1); };
    COLORREF c = RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                     mix(GetBValue(from), GetBValue(to)));
    Fill(dc, RECT{r.left + x, r.top, r.left + x + 1, r.bottom}, c);
  }
}

// The cross of the close button, 2 pixels wide, in |color| offset by (dx, dy).
void CloseGlyph(HDC dc, const RECT &b, COLORREF color, int dx, int dy) {
  const int size = 8, cx = b.left + (b.right - b.left - size) / 2 + dx, cy = b.top + (b.bottom - b.top - size + 1) / 2 + dy;
  for (int i = 0; i < size - 1; ++i) {
    Fill(dc, RECT{cx + i, cy + i, cx + i + 2, cy + i + 1}, color);
    Fill(dc, RECT{cx + size - 2 - i, cy + i, cx + size - i, cy + i + 1}, color);
  }
}

void CaptionButton(HDC dc, const RECT &b, int kind, bool enabled) {
  Fill(dc, b, GetSysColor(COLOR_3DFACE));
  RaisedEdge(dc, b);
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  const int cx = b.left + (b.right - b.left) / 2, bottom = b.bottom - 4;
  switch (kind) {
    case HTCLOSE:
      if (enabled) {
        CloseGlyph(dc, b, ink, 0, 0);
      } else {
        CloseGlyph(dc, b, GetSysColor(COLOR_3DHIGHLIGHT), 1, 1);
        CloseGlyph(dc, b, GetSysColor(COLOR_3DSHADOW), 0, 0);
      }
      break;
    case HTMINBUTTON:
      Fill(dc, RECT{cx - 4, bottom - 2, cx + 2, bottom}, ink);
      break;
    case HTMAXBUTTON: {
      RECT box{cx - 5, b.top + 2, cx + 4, bottom};
      Fill(dc, RECT{box.left, box.top, box.right, box.top + 2}, ink);
      Fill(dc, RECT{box.left, box.top, box.left + 1, box.bottom}, ink);
      Fill(dc, RECT{box.right - 1, box.top, box.right, box.bottom}, ink);
      Fill(dc, RECT{box.left, box.bottom - 1, box.right, box.bottom}, ink);
      break;
    }
  }
}

// Text vertically centred in |r|, from its left edge (or ending at its right edge).
void Text(HDC dc, const RECT &r, const wstring &text, COLORREF color, HFONT font, bool alignRight) {
  if (text.empty() || r.right <= r.left) return;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  int y = r.top + (r.bottom - r.top - size.cy) / 2;
  int x = alignRight ? std::max<int>(r.left, r.right - size.cx) : r.left;
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  if (old) SelectObject(dc, old);
}

}  // namespace

namespace user32 {

void SetScrollBarHooks(const ScrollBarHooks &hooks) {
  std::lock_guard<std::mutex> lock(g_hooksLock);
  g_scrollBars = hooks;
}

void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen) {
  ScrollBarHooks hooks;
  {
    std::lock_guard<std::mutex> lock(g_hooksLock);
    hooks = g_scrollBars;
  }
  if (hooks.track) hooks.track(hwnd, hit, screen);
}

void PaintFrame(HWND hwnd, bool active) {
  FrameLayout f;
  DWORD style, exStyle;
  wstring text;
  HMENU menu;
  HICON icon;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w || !(w->style & WS_VISIBLE)) return;
    f = LayoutFrame(w);
    style = w->style;
    exStyle = w->exStyle;
    text = w->text;
    menu = w->menu;
    icon = SmallIconOf(w);
  }
  if (EqualRect(&f.window, &f.client)) return;
  HDC dc = FrameDC(hwnd);
  if (!dc) return;
  ExcludeClipRect(dc, f.client.left, f.client.top, f.client.right, f.client.bottom);

  RECT r = f.window;
  if (style & WS_MINIMIZE) {
    Fill(dc, r, GetSysColor(COLOR_3DFACE));
    RaisedEdge(dc, r);
  } else if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    RaisedEdge(dc, r);
    InflateRect(&r, -2, -2);
    const int rest = f.frame - 2;
    const COLORREF face = GetSysColor((style & WS_THICKFRAME) ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                                              : COLOR_3DFACE);
    for (int i = 0; i < rest; ++i) {
      Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, face);
      Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, face);
      Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, face);
      Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, face);
      InflateRect(&r, -1, -1);
    }
  } else if (style & WS_BORDER) {
    Ring(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    InflateRect(&r, -1, -1);
  }

  if (f.hasCaption) {
    RECT band = f.caption;
    COLORREF from = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    COLORREF to = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    if (f.mirrored) std::swap(from, to);  // a mirrored title bar starts on the right
    Gradient(dc, band, from, to);
    Fill(dc, RECT{band.left, band.bottom, band.right, band.bottom + 1}, GetSysColor(COLOR_3DFACE));
    RECT textRect{band.left + (f.hasIcon ? 2 + GetSystemMetrics(SM_CXSMICON) : 0) + 2, band.top, f.textRight, band.bottom};
    if (f.mirrored) {
      // Title on the right, after the buttons on the left.
      const int width = f.window.right;
      textRect = RECT{width - textRect.right, band.top, width - textRect.left, band.bottom};
    }
    Text(dc, textRect, text, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT), CaptionFont(),
         f.mirrored);
    if (f.hasIcon && icon && DrawIconEx)
      DrawIconEx(dc, f.icon.left, f.icon.top, icon, f.icon.right - f.icon.left, f.icon.bottom - f.icon.top, 0, nullptr,
                 DI_NORMAL);
    if (f.hasClose) CaptionButton(dc, f.close, HTCLOSE, IsCloseEnabled(hwnd));
    if (f.hasMinMax) {
      CaptionButton(dc, f.maximize, HTMAXBUTTON, true);
      CaptionButton(dc, f.minimize, HTMINBUTTON, true);
    }
  }

  if (f.hasMenuBar) {
    Fill(dc, f.menuBar, GetSysColor(COLOR_MENU));
    Fill(dc, RECT{f.menuBar.left, f.menuBar.bottom, f.menuBar.right, f.menuBar.bottom + 1}, GetSysColor(COLOR_3DFACE));
    int x = f.menuBar.left + 6;
    for (const wstring &item : MenuBarTexts(menu)) {
      wstring shown;
      for (WCHAR c : item)
        if (c != u'&') shown += c;
      SIZE size{0, 0};
      GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
      Text(dc, RECT{x, f.menuBar.top, x + size.cx + 1, f.menuBar.bottom}, shown, GetSysColor(COLOR_MENUTEXT),
           static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false);
      x += size.cx + 14;
    }
  }

  RECT client = f.client;
  if (f.hasVScroll) client = RECT{std::min(client.left, f.vscroll.left), client.top, std::max(client.right, f.vscroll.right), client.bottom};
  if (f.hasHScroll) client.bottom = f.hscroll.bottom;
  if (exStyle & WS_EX_CLIENTEDGE) {
    InflateRect(&client, 2, 2);
    SunkenEdge(dc, client);
    InflateRect(&client, -2, -2);
  }
  if (exStyle & WS_EX_STATICEDGE) {
    InflateRect(&client, 1, 1);
    Ring(dc, client, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
  }
  if (f.hasVScroll || f.hasHScroll) {
    ScrollBarHooks hooks;
    {
      std::lock_guard<std::mutex> lock(g_hooksLock);
      hooks = g_scrollBars;
    }
    if (f.hasVScroll && f.hasHScroll)
      Fill(dc, RECT{f.vscroll.left, f.hscroll.top, f.vscroll.right, f.hscroll.bottom}, GetSysColor(COLOR_3DFACE));
    if (hooks.paint) {
      hooks.paint(hwnd, dc);
    } else {
      if (f.hasVScroll) Fill(dc, f.vscroll, GetSysColor(COLOR_SCROLLBAR));
      if (f.hasHScroll) Fill(dc, f.hscroll, GetSysColor(COLOR_SCROLLBAR));
    }
  }
  ReleaseDC(hwnd, dc);
}

}  // namespace user32
