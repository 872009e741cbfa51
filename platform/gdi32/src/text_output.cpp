// Text output: TextOutW and ExtTextOutW (alignment, current position, opaque and clipped text, lpDx).
#include <algorithm>
#include <cmath>

#include "text_private.h"
#include "windows.h"

using namespace gdi32::text;
namespace gdi = winplat::gdi;

namespace {

// A mirrored DC maps logical column x to device column (width - 1 - x): edges between pixels
// land one column to the right of the mapped point.
RECT DeviceRect(HDC hdc, const RECT &logical, bool mirrored) {
  POINT pts[2] = {{logical.left, logical.top}, {logical.right, logical.bottom}};
  gdi::LogicalToDevice(hdc, pts, 2);
  const LONG shift = mirrored ? 1 : 0;
  return RECT{std::min(pts[0].x, pts[1].x) + shift, std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x) + shift,
              std::max(pts[0].y, pts[1].y)};
}

RECT Intersect(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Glyph smoothing as Windows chooses it: never for NONANTIALIASED_QUALITY or on 1-bit and
// palette surfaces (or a printer), else on unless the font asks for none.
bool Antialiased(HDC hdc, BYTE quality) {
  if (quality == NONANTIALIASED_QUALITY) return false;
  auto surface = gdi::SurfaceOfDC(hdc);
  if (!surface || surface->bitsPerPixel <= 1) return false;
  if (quality == ANTIALIASED_QUALITY || quality == CLEARTYPE_QUALITY) return true;
  return surface->bitsPerPixel > 8;
}

}  // namespace

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT *lprect, LPCWSTR lpString, UINT c,
                        const INT *lpDx) {
  DcText dc;
  if (!LoadDcText(hdc, &dc)) return FALSE;
  if ((c > 0 && !lpString) || c > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FontInstance &font = *dc.font;
  const gdi::TextState &st = dc.state;
  RECT box{0, 0, 0, 0};
  const bool haveRect = lprect && (options & (ETO_OPAQUE | ETO_CLIPPED));
  const bool mirrored = (st.layout & LAYOUT_RTL) != 0;
  if (haveRect) box = DeviceRect(hdc, *lprect, mirrored);
  if ((options & ETO_OPAQUE) && haveRect) gdi::FillDeviceRect(hdc, box, st.bkColor);
  if (c == 0) return TRUE;

  POINT ref{x, y};
  if (st.textAlign & TA_UPDATECP) {
    ref = st.currentPosition;
  } else {
    gdi::LogicalToDevice(hdc, &ref, 1);
  }
  if (mirrored) ++ref.x;
  RECT limit{-(1 << 24), -(1 << 24), 1 << 24, 1 << 24};
  if (auto surface = gdi::SurfaceOfDC(hdc)) limit = RECT{0, 0, surface->width, surface->height};
  if ((options & ETO_CLIPPED) && haveRect) limit = Intersect(limit, box);
  const bool antialias = Antialiased(hdc, font.logfont.lfQuality);

  std::unique_lock<std::recursive_mutex> lock(TextLock());
  std::vector<int> dx;
  if (lpDx) {
    const size_t step = (options & ETO_PDY) ? 2 : 1;
    dx.resize(c);
    for (UINT i = 0; i < c; ++i) dx[i] = static_cast<int>(std::lround(lpDx[i * step] * dc.scaleX));
  }
  const bool rtl = (options & ETO_RTLREADING) || (st.textAlign & TA_RTLREADING);
  TextLayout layout = LayoutText(font, lpString, c, rtl, lpDx ? dx.data() : nullptr);

  // In a mirrored DC left and right alignment swap on the device.
  UINT horizontal = st.textAlign & TA_CENTER;
  if (mirrored && horizontal != TA_CENTER) horizontal = horizontal == TA_RIGHT ? TA_LEFT : TA_RIGHT;
  const double width = layout.width;
  double along = horizontal == TA_CENTER ? -width / 2 : horizontal == TA_RIGHT ? -width : 0;
  UINT vertical = st.textAlign & TA_BASELINE;
  double down = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -font.tm.tmDescent : font.tm.tmAscent;
  if (horizontal == TA_CENTER) along = std::floor(along);
  const double cs = std::cos(font.angle), sn = std::sin(font.angle);
  const double ox = ref.x + along * cs + down * sn, oy = ref.y - along * sn + down * cs;

  const double ascent = font.tm.tmAscent, descent = font.tm.tmDescent;
  const bool upright = std::fabs(sn) < 1e-9 && cs > 0;
  CoverageMask back, mask;
  if (st.bkMode == OPAQUE && !upright) RasterizeBox(ox, oy, font.angle, 0, -ascent, width, descent, limit, &back);
  RasterizeText(font, layout, ox, oy, antialias, limit, &mask);
  lock.unlock();

  if (st.bkMode == OPAQUE && upright) {
    RECT cell{static_cast<LONG>(std::lround(ox)), static_cast<LONG>(std::lround(oy - ascent)),
              static_cast<LONG>(std::lround(ox + width)), static_cast<LONG>(std::lround(oy + descent))};
    cell = Intersect(cell, limit);
    if (cell.right > cell.left && cell.bottom > cell.top) gdi::FillDeviceRect(hdc, cell, st.bkColor);
  }
  if (!back.Empty()) gdi::BlendCoverage(hdc, back.box, back.data.data(), back.stride, st.bkColor);
  if (!mask.Empty()) gdi::BlendCoverage(hdc, mask.box, mask.data.data(), mask.stride, st.textColor);

  if (st.textAlign & TA_UPDATECP) {
    // The current position moves past the text in the logical direction of the line.
    double move = 0;
    UINT logicalHorizontal = st.textAlign & TA_CENTER;
    if (logicalHorizontal == TA_LEFT) move = width;
    if (logicalHorizontal == TA_RIGHT) move = -width;
    if (mirrored) move = -move;
    POINT cp{static_cast<LONG>(std::lround(ref.x + move * cs)) - (mirrored ? 1 : 0),
             static_cast<LONG>(std::lround(ref.y - move * sn))};
    gdi::SetCurrentPositionDevice(hdc, cp);
  }
  return TRUE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}
