// Text measurement: GetTextMetricsW, GetTextFaceW, extents and character widths.
#include <cmath>

#include "text_private.h"
#include "windows.h"

using namespace gdi32::text;

namespace {

typedef std::lock_guard<std::recursive_mutex> TextGuard;

// Advance of one character in device pixels, from the face that has it.
int CharAdvance(FontInstance &font, uint32_t c) {
  size_t index = font.FaceFor(c);
  FaceSlot *slot = font.Face(index);
  if (!slot) return 0;
  long advance = slot->face->Advance26(slot->face->GlyphIndex(c));
  int px = static_cast<int>(std::lround(advance / 64.0));
  if (px > 0 && slot->syntheticBold) px += slot->emboldenPx;
  return px;
}

}  // namespace

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  DcText dc;
  if (!LoadDcText(hdc, &dc)) return FALSE;
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  TextGuard lock(TextLock());
  TEXTMETRICW tm = dc.font->tm;
  if (dpiX > 0 && dpiY > 0) {
    tm.tmDigitizedAspectX = dpiX;
    tm.tmDigitizedAspectY = dpiY;
  }
  tm.tmHeight = dc.LogicalY(tm.tmHeight);
  tm.tmAscent = dc.LogicalY(tm.tmAscent);
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmInternalLeading = dc.LogicalY(tm.tmInternalLeading);
  tm.tmExternalLeading = dc.LogicalY(tm.tmExternalLeading);
  tm.tmAveCharWidth = dc.LogicalX(tm.tmAveCharWidth);
  tm.tmMaxCharWidth = dc.LogicalX(tm.tmMaxCharWidth);
  *lptm = tm;
  return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  DcText dc;
  if (!LoadDcText(hdc, &dc)) return 0;
  TextGuard lock(TextLock());
  const winplat::wstring &name = dc.font->choice.faceName;
  if (!lpName) return static_cast<int>(name.size()) + 1;
  if (c <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = std::min(c - 1, static_cast<int>(name.size()));
  for (int i = 0; i < n; ++i) lpName[i] = name[i];
  lpName[n] = 0;
  return n + 1;
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize) {
  DcText dc;
  if (!LoadDcText(hdc, &dc)) return FALSE;
  TextGuard lock(TextLock());
  if (cchString < 0 || (cchString > 0 && !lpszString) || !lpSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TextLayout layout = LayoutText(*dc.font, lpszString, static_cast<size_t>(cchString), false, nullptr);
  int fit = 0, sum = 0;
  for (int i = 0; i < cchString; ++i) {
    sum += layout.advances[i];
    int extent = dc.LogicalX(sum);
    if (lpnDx) lpnDx[i] = extent;
    if (extent <= nMaxExtent && fit == i) fit = i + 1;
  }
  if (lpnFit) *lpnFit = fit;
  lpSize->cx = dc.LogicalX(layout.width);
  lpSize->cy = dc.LogicalY(dc.font->tm.tmHeight);
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  return GetTextExtentExPointW(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}

BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
  return GetTextExtentExPointW(hdc, lpString, c, 0, nullptr, nullptr, lpsz);
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  DcText dc;
  if (!LoadDcText(hdc, &dc)) return FALSE;
  TextGuard lock(TextLock());
  if (iLast < iFirst || !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (UINT c = iFirst; c <= iLast; ++c) lpBuffer[c - iFirst] = dc.LogicalX(CharAdvance(*dc.font, c));
  return TRUE;
}

BOOL WINAPI GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
  return GetCharWidth32W(hdc, iFirst, iLast, lpBuffer);
}

BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  DcText dc;
  if (!LoadDcText(hdc, &dc)) return FALSE;
  TextGuard lock(TextLock());
  if (wLast < wFirst || !lpABC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (UINT c = wFirst; c <= wLast; ++c) {
    ABC &abc = lpABC[c - wFirst];
    int advance = CharAdvance(*dc.font, c);
    FaceSlot *slot = dc.font->Face(dc.font->FaceFor(c));
    long bearing = 0, width = 0;
    if (slot) slot->face->BlackBox26(slot->face->GlyphIndex(c), &bearing, &width);
    int a = static_cast<int>(std::floor(bearing / 64.0));
    int b = static_cast<int>(std::ceil((bearing + width) / 64.0)) - a;
    if (slot && slot->syntheticBold && b > 0) b += slot->emboldenPx;
    if (b <= 0) {
      a = 0;
      b = 0;
    }
    abc.abcA = dc.LogicalX(a);
    abc.abcB = static_cast<UINT>(dc.LogicalX(b));
    abc.abcC = dc.LogicalX(advance) - abc.abcA - static_cast<int>(abc.abcB);
  }
  return TRUE;
}
