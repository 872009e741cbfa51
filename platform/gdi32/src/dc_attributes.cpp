// DC attributes: colours, background and text modes, ROP2, stretch and fill modes, brush origin,
// the DC brush and pen colours.
#include "gdi_private.h"

using namespace gdi32;

namespace {

// Reads or replaces one attribute under the lock; |fail| when the DC handle is bad.
template <class T, class F>
T WithDc(HDC hdc, T fail, F &&f) {
  auto dc = LookupDc(hdc);
  if (!dc) return fail;
  GdiGuard guard(GdiLock());
  return f(*dc);
}

template <class T>
T Exchange(T &slot, T value) {
  T old = slot;
  slot = value;
  return old;
}

}  // namespace

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](DcObject &dc) { return Exchange(dc.state.bkColor, color); });
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](DcObject &dc) { return dc.state.bkColor; });
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DcObject &dc) { return Exchange(dc.state.bkMode, mode); });
}
int WINAPI GetBkMode(HDC hdc) {
  return WithDc(hdc, 0, [](DcObject &dc) { return dc.state.bkMode; });
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](DcObject &dc) { return Exchange(dc.state.textColor, color); });
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](DcObject &dc) { return dc.state.textColor; });
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  return WithDc(hdc, static_cast<UINT>(GDI_ERROR), [&](DcObject &dc) { return Exchange(dc.state.textAlign, align); });
}
UINT WINAPI GetTextAlign(HDC hdc) {
  return WithDc(hdc, static_cast<UINT>(GDI_ERROR), [](DcObject &dc) { return dc.state.textAlign; });
}

int WINAPI SetROP2(HDC hdc, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DcObject &dc) { return Exchange(dc.state.rop2, rop2); });
}
int WINAPI GetROP2(HDC hdc) {
  return WithDc(hdc, 0, [](DcObject &dc) { return dc.state.rop2; });
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DcObject &dc) { return Exchange(dc.state.stretchMode, mode); });
}
int WINAPI GetStretchBltMode(HDC hdc) {
  return WithDc(hdc, 0, [](DcObject &dc) { return dc.state.stretchMode; });
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DcObject &dc) { return Exchange(dc.state.polyFillMode, mode); });
}
int WINAPI GetPolyFillMode(HDC hdc) {
  return WithDc(hdc, 0, [](DcObject &dc) { return dc.state.polyFillMode; });
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return WithDc(hdc, FALSE, [&](DcObject &dc) {
    if (lppt) *lppt = dc.state.brushOrg;
    dc.state.brushOrg = POINT{x, y};
    return TRUE;
  });
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  return WithDc(hdc, FALSE, [&](DcObject &dc) {
    if (!lppt) return FALSE;
    *lppt = dc.state.brushOrg;
    return TRUE;
  });
}

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](DcObject &dc) { return Exchange(dc.state.dcBrushColor, color); });
}
COLORREF WINAPI GetDCBrushColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](DcObject &dc) { return dc.state.dcBrushColor; });
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](DcObject &dc) { return Exchange(dc.state.dcPenColor, color); });
}
COLORREF WINAPI GetDCPenColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](DcObject &dc) { return dc.state.dcPenColor; });
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  return WithDc(hdc, FALSE, [&](DcObject &dc) {
    if (!lppt) return FALSE;
    *lppt = dc.state.currentPos;
    return TRUE;
  });
}
