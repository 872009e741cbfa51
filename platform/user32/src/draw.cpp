// user32's rectangle painters (FillRect, FrameRect, InvertRect, DrawFocusRect) and the small
// drawing helpers the controls share.
#include <cstdint>

#include "draw_private.h"
#include "winplat/gdi.h"

namespace user32 {

int ScaleDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t p = static_cast<int64_t>(value) * numerator, d = denominator;
  if (d < 0) {
    p = -p;
    d = -d;
  }
  int64_t q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
  return static_cast<int>(q);
}

HBRUSH BrushOrSysColor(HBRUSH brush) {
  auto value = reinterpret_cast<ULONG_PTR>(brush);
  if (value > 0 && value <= COLOR_MENUBAR + 1) return GetSysColorBrush(static_cast<int>(value - 1));
  return brush;
}

void FillColor(HDC dc, const RECT &rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  winplat::gdi::FillRectWithBrush(dc, rect, brush, PATCOPY);
  DeleteObject(brush);
}

void FillSysColor(HDC dc, const RECT &rect, int colorIndex) { FillColor(dc, rect, GetSysColor(colorIndex)); }

void HorizontalLine(HDC dc, int x1, int x2, int y, COLORREF color) { FillColor(dc, RECT{x1, y, x2, y + 1}, color); }

void VerticalLine(HDC dc, int x, int y1, int y2, COLORREF color) { FillColor(dc, RECT{x, y1, x + 1, y2}, color); }

void DrawPixelArt(HDC dc, int x, int y, const char *const *rows, int rowCount, const PixelColor *colors,
                  int colorCount) {
  for (int c = 0; c < colorCount; ++c) {
    HBRUSH brush = nullptr;
    HGDIOBJ old = nullptr;
    for (int r = 0; r < rowCount; ++r) {
      const char *row = rows[r];
      for (int i = 0; row[i];) {
        if (row[i] != colors[c].key) {
          ++i;
          continue;
        }
        int start = i;
        while (row[i] == colors[c].key) ++i;
        if (!brush) {
          brush = CreateSolidBrush(colors[c].color);
          old = SelectObject(dc, brush);
        }
        PatBlt(dc, x + start, y + r, i - start, 1, PATCOPY);
      }
    }
    if (brush) {
      SelectObject(dc, old);
      DeleteObject(brush);
    }
  }
}

MeasureDC::MeasureDC(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
  if (dc_) oldFont_ = SelectObject(dc_, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
}

MeasureDC::~MeasureDC() {
  if (!dc_) return;
  SelectObject(dc_, oldFont_);
  DeleteDC(dc_);
}

SIZE MeasureDC::Extent(LPCWSTR text, int length) const {
  SIZE size{0, 0};
  if (dc_ && length > 0) GetTextExtentPoint32W(dc_, text, length, &size);
  if (length <= 0) size.cy = Metrics().tmHeight;
  return size;
}

TEXTMETRICW MeasureDC::Metrics() const {
  TEXTMETRICW tm{};
  if (!dc_ || !GetTextMetricsW(dc_, &tm)) {
    tm.tmHeight = 13;
    tm.tmAveCharWidth = 6;
    tm.tmAscent = 11;
  }
  return tm;
}

void DrawControlText(HDC dc, LPCWSTR text, int length, RECT rect, UINT format, bool disabled) {
  if (!disabled) {
    DrawTextW(dc, text, length, &rect, format);
    return;
  }
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
  RECT shadow = rect;
  OffsetRect(&shadow, 1, 1);
  DrawTextW(dc, text, length, &shadow, format);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text, length, &rect, format);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

}  // namespace user32

using namespace user32;

int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  if (!lprc) return 0;
  hbr = BrushOrSysColor(hbr);
  if (!hbr) return 0;
  return winplat::gdi::FillRectWithBrush(hDC, *lprc, hbr, PATCOPY) ? 1 : 0;
}

int WINAPI FrameRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  if (!lprc) return 0;
  hbr = BrushOrSysColor(hbr);
  if (!hbr) return 0;
  const RECT &r = *lprc;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  HGDIOBJ old = SelectObject(hDC, hbr);
  if (!old) return 0;
  int w = r.right - r.left, h = r.bottom - r.top;
  PatBlt(hDC, r.left, r.top, w, 1, PATCOPY);
  PatBlt(hDC, r.left, r.bottom - 1, w, 1, PATCOPY);
  PatBlt(hDC, r.left, r.top, 1, h, PATCOPY);
  PatBlt(hDC, r.right - 1, r.top, 1, h, PATCOPY);
  SelectObject(hDC, old);
  return TRUE;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT *lprc) {
  if (!lprc) return FALSE;
  return winplat::gdi::FillRectWithBrush(hDC, *lprc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), DSTINVERT);
}

// A dotted rectangle drawn by inverting every other pixel: drawing it twice removes it.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT *lprc) {
  if (!lprc) return FALSE;
  RECT r = *lprc;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  auto dot = [&](int x, int y) {
    if (((x - r.left) + (y - r.top)) % 2 == 0) PatBlt(hDC, x, y, 1, 1, DSTINVERT);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  return TRUE;
}
