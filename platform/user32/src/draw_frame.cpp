// DrawFrameControl and the classic glyphs: push boxes, check boxes, radio circles, scroll arrows,
// size grips, caption buttons and menu marks.
#include <algorithm>

#include "draw_private.h"

namespace user32 {

void DrawArrowGlyph(HDC dc, const RECT &box, Arrow direction, COLORREF color) {
  int w = RectWidth(box), h = RectHeight(box);
  int n = std::max(1, (std::min(w, h) + 1) / 4);  // rows of the triangle: 4 in a 16-pixel box
  int cx = box.left + w / 2, cy = box.top + h / 2;
  for (int i = 0; i < n; ++i) {
    switch (direction) {
      case Arrow::Up: HorizontalLine(dc, cx - i, cx + i + 1, cy - n / 2 + i, color); break;
      case Arrow::Down: HorizontalLine(dc, cx - i, cx + i + 1, cy - n / 2 + (n - 1 - i), color); break;
      case Arrow::Left: VerticalLine(dc, cx - n / 2 + i, cy - i, cy + i + 1, color); break;
      case Arrow::Right: VerticalLine(dc, cx - n / 2 + (n - 1 - i), cy - i, cy + i + 1, color); break;
    }
  }
}

void DrawCheckGlyph(HDC dc, const RECT &box, COLORREF color) {
  static const char *const kCheck[] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
  const PixelColor colors[] = {{'X', color}};
  int x = box.left + (RectWidth(box) - 7) / 2, y = box.top + (RectHeight(box) - 7) / 2;
  DrawPixelArt(dc, x, y, kCheck, 7, colors, 1);
}

void DrawCheckBoxSquare(HDC dc, int x, int y, bool checked, bool indeterminate, bool pushed, bool disabled) {
  RECT box{x, y, x + kCheckBoxSize, y + kCheckBoxSize};
  DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillSysColor(dc, box, (pushed || disabled || indeterminate) ? COLOR_3DFACE : COLOR_WINDOW);
  if (checked || indeterminate)
    DrawCheckGlyph(dc, box, GetSysColor(disabled || indeterminate ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
}

void DrawRadioCircle(HDC dc, int x, int y, bool checked, bool pushed, bool disabled) {
  static const char *const kCircle[] = {
      "....SSSS....", "..SSDDDDSS..", ".SDDwwwwDDH.", ".SDwwwwwwLH.", "SDwwwwwwwwLH", "SDwwwwwwwwLH",
      "SDwwwwwwwwLH", "SDwwwwwwwwLH", ".SDwwwwwwLH.", ".SDLwwwwLLH.", "..HHLLLLHH..", "....HHHH....",
  };
  const PixelColor colors[] = {
      {'S', GetSysColor(COLOR_3DSHADOW)},
      {'D', GetSysColor(COLOR_3DDKSHADOW)},
      {'H', GetSysColor(COLOR_3DHILIGHT)},
      {'L', GetSysColor(COLOR_3DLIGHT)},
      {'w', GetSysColor((pushed || disabled) ? COLOR_3DFACE : COLOR_WINDOW)},
  };
  DrawPixelArt(dc, x, y, kCircle, 12, colors, 5);
  if (checked) {
    static const char *const kDot[] = {".XX.", "XXXX", "XXXX", ".XX."};
    const PixelColor dot[] = {{'X', GetSysColor(disabled ? COLOR_3DSHADOW : COLOR_WINDOWTEXT)}};
    DrawPixelArt(dc, x + 4, y + 4, kDot, 4, dot, 1);
  }
}

}  // namespace user32

using namespace user32;

namespace {

COLORREF Blend(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// A push-button face; returns the area inside its border.
RECT DrawPushBox(HDC dc, RECT r, UINT state) {
  if (state & DFCS_MONO) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
    FillSysColor(dc, r, COLOR_WINDOW);
    return r;
  }
  if (state & DFCS_FLAT) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&r, -1, -1);
    FillSysColor(dc, r, COLOR_3DFACE);
    return r;
  }
  if (state & DFCS_PUSHED) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_SOFT | BF_ADJUST | BF_MIDDLE);
  } else if (state & DFCS_CHECKED) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_SOFT | BF_ADJUST);
    FillColor(dc, r, Blend(GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DFACE)));
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST | BF_MIDDLE);
  }
  return r;
}

// A glyph in black, or embossed grey when inactive.
template <class Draw>
void DrawGlyph(HDC dc, RECT box, UINT state, Draw draw) {
  if (state & DFCS_PUSHED) OffsetRect(&box, 1, 1);
  if (state & DFCS_INACTIVE) {
    RECT shadow = box;
    OffsetRect(&shadow, 1, 1);
    draw(shadow, GetSysColor(COLOR_3DHILIGHT));
    draw(box, GetSysColor(COLOR_3DSHADOW));
  } else {
    draw(box, GetSysColor(COLOR_BTNTEXT));
  }
}

BOOL DrawButtonFrame(HDC dc, LPRECT rc, UINT state) {
  RECT r = *rc;
  switch (state & 0x1F) {
    case DFCS_BUTTONPUSH: {
      RECT inner = DrawPushBox(dc, r, state);
      if (state & DFCS_ADJUSTRECT) *rc = inner;
      return TRUE;
    }
    case DFCS_BUTTONCHECK:
    case DFCS_BUTTON3STATE: {
      int size = std::min(RectWidth(r), RectHeight(r));
      RECT box{r.left, r.top + (RectHeight(r) - size) / 2, r.left + size, 0};
      box.bottom = box.top + size;
      bool checked = (state & DFCS_CHECKED) != 0, three = (state & 0x1F) == DFCS_BUTTON3STATE;
      DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) || (three && checked);
      FillSysColor(dc, box, grey ? COLOR_3DFACE : COLOR_WINDOW);
      if (checked)
        DrawCheckGlyph(dc, box, GetSysColor((state & DFCS_INACTIVE) || three ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
      return TRUE;
    }
    case DFCS_BUTTONRADIO:
    case DFCS_BUTTONRADIOIMAGE:
    case DFCS_BUTTONRADIOMASK: {
      int x = r.left + (RectWidth(r) - kRadioSize) / 2, y = r.top + (RectHeight(r) - kRadioSize) / 2;
      if ((state & 0x1F) == DFCS_BUTTONRADIOMASK) {
        static const char *const kMask[] = {
            "....XXXX....", "..XXXXXXXX..", ".XXXXXXXXXX.", ".XXXXXXXXXX.", "XXXXXXXXXXXX", "XXXXXXXXXXXX",
            "XXXXXXXXXXXX", "XXXXXXXXXXXX", ".XXXXXXXXXX.", ".XXXXXXXXXX.", "..XXXXXXXX..", "....XXXX....",
        };
        FillColor(dc, r, RGB(255, 255, 255));
        const PixelColor black[] = {{'X', RGB(0, 0, 0)}};
        DrawPixelArt(dc, x, y, kMask, 12, black, 1);
        return TRUE;
      }
      DrawRadioCircle(dc, x, y, (state & DFCS_CHECKED) != 0, (state & DFCS_PUSHED) != 0,
                      (state & DFCS_INACTIVE) != 0);
      return TRUE;
    }
    default: return FALSE;
  }
}

void DrawSizeGrip(HDC dc, const RECT &r) {
  FillSysColor(dc, r, COLOR_3DFACE);
  COLORREF light = GetSysColor(COLOR_3DHILIGHT), dark = GetSysColor(COLOR_3DSHADOW);
  int size = std::min(RectWidth(r), RectHeight(r));
  for (int d = 2; d < size - 1; d += 4) {
    // Three diagonals of light, dark, dark pixels from the bottom-right corner.
    for (int k = 0; k < 3; ++k) {
      int offset = d + k;
      COLORREF c = k == 0 ? light : dark;
      for (int i = 0; i <= offset && i < size; ++i) SetPixel(dc, r.right - 1 - offset + i, r.bottom - 1 - i, c);
    }
  }
}

BOOL DrawScrollFrame(HDC dc, LPRECT rc, UINT state) {
  UINT kind = state & 0x1F;
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    DrawSizeGrip(dc, *rc);
    return TRUE;
  }
  Arrow arrow;
  switch (kind) {
    case DFCS_SCROLLUP: arrow = Arrow::Up; break;
    case DFCS_SCROLLDOWN:
    case DFCS_SCROLLCOMBOBOX: arrow = Arrow::Down; break;
    case DFCS_SCROLLLEFT: arrow = Arrow::Left; break;
    case DFCS_SCROLLRIGHT: arrow = Arrow::Right; break;
    default: return FALSE;
  }
  RECT inner;
  if (state & DFCS_PUSHED) {
    RECT r = *rc;
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&r, -1, -1);
    FillSysColor(dc, r, COLOR_3DFACE);
    inner = r;
  } else {
    inner = DrawPushBox(dc, *rc, state);
  }
  // The arrow's size follows the whole button, as the classic arrows do.
  RECT glyph = *rc;
  DrawGlyph(dc, glyph, state, [&](const RECT &b, COLORREF c) { DrawArrowGlyph(dc, b, arrow, c); });
  (void)inner;
  return TRUE;
}

void DrawCaptionGlyph(HDC dc, const RECT &box, UINT kind, COLORREF color) {
  int s = std::max(4, std::min(RectWidth(box), RectHeight(box)) - 6);
  int x0 = box.left + (RectWidth(box) - s) / 2, y0 = box.top + (RectHeight(box) - s) / 2;
  switch (kind) {
    case DFCS_CAPTIONCLOSE:
      for (int i = 0; i < s; ++i) {
        HorizontalLine(dc, x0 + i, x0 + i + 2, y0 + i, color);
        HorizontalLine(dc, x0 + s - i - 1, x0 + s - i + 1, y0 + i, color);
      }
      break;
    case DFCS_CAPTIONMIN: FillColor(dc, RECT{x0, y0 + s - 2, x0 + s - 2, y0 + s}, color); break;
    case DFCS_CAPTIONMAX: {
      RECT f{x0, y0, x0 + s, y0 + s};
      FillColor(dc, RECT{f.left, f.top, f.right, f.top + 2}, color);
      VerticalLine(dc, f.left, f.top, f.bottom, color);
      VerticalLine(dc, f.right - 1, f.top, f.bottom, color);
      HorizontalLine(dc, f.left, f.right, f.bottom - 1, color);
      break;
    }
    case DFCS_CAPTIONRESTORE: {
      int t = s * 2 / 3;
      for (int k = 0; k < 2; ++k) {
        int ox = k == 0 ? x0 + s - t : x0, oy = k == 0 ? y0 : y0 + s - t;
        FillColor(dc, RECT{ox, oy, ox + t, oy + 2}, color);
        VerticalLine(dc, ox, oy, oy + t, color);
        VerticalLine(dc, ox + t - 1, oy, oy + t, color);
        HorizontalLine(dc, ox, ox + t, oy + t - 1, color);
      }
      break;
    }
    case DFCS_CAPTIONHELP: {
      static const char *const kHelp[] = {".XXXX.", "XX..XX", "....XX", "...XX.", "..XX..", "..XX..", "......",
                                          "..XX..", "..XX.."};
      const PixelColor c[] = {{'X', color}};
      DrawPixelArt(dc, box.left + (RectWidth(box) - 6) / 2, box.top + (RectHeight(box) - 9) / 2, kHelp, 9, c, 1);
      break;
    }
    default: break;
  }
}

BOOL DrawCaptionFrame(HDC dc, LPRECT rc, UINT state) {
  UINT kind = state & 0x1F;
  if (kind > DFCS_CAPTIONHELP) return FALSE;
  RECT inner = DrawPushBox(dc, *rc, state);
  DrawGlyph(dc, inner, state, [&](const RECT &b, COLORREF c) { DrawCaptionGlyph(dc, b, kind, c); });
  return TRUE;
}

BOOL DrawMenuFrame(HDC dc, LPRECT rc, UINT state) {
  RECT r = *rc;
  FillColor(dc, r, RGB(255, 255, 255));
  COLORREF black = RGB(0, 0, 0);
  switch (state & 0x1F) {
    case DFCS_MENUCHECK: DrawCheckGlyph(dc, r, black); return TRUE;
    case DFCS_MENUBULLET: {
      static const char *const kDot[] = {".XX.", "XXXX", "XXXX", ".XX."};
      const PixelColor c[] = {{'X', black}};
      DrawPixelArt(dc, r.left + (RectWidth(r) - 4) / 2, r.top + (RectHeight(r) - 4) / 2, kDot, 4, c, 1);
      return TRUE;
    }
    case DFCS_MENUARROW: DrawArrowGlyph(dc, r, Arrow::Right, black); return TRUE;
    case DFCS_MENUARROWRIGHT: DrawArrowGlyph(dc, r, Arrow::Left, black); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
  if (!lprc) return FALSE;
  switch (uType) {
    case DFC_BUTTON: return DrawButtonFrame(hdc, lprc, uState);
    case DFC_SCROLL: return DrawScrollFrame(hdc, lprc, uState);
    case DFC_CAPTION: return DrawCaptionFrame(hdc, lprc, uState);
    case DFC_MENU:
    case DFC_POPUPMENU: return DrawMenuFrame(hdc, lprc, uState);
    default: return FALSE;
  }
}
