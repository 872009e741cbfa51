// DrawEdge: the classic 3-D borders (raised, sunken, etched, bump; soft, flat and mono forms).
#include "draw_private.h"

using namespace user32;

namespace {

struct EdgeColors {
  int topLeft;
  int bottomRight;
};

// Colours of one border line pair; -1: that border is not drawn.
EdgeColors OuterColors(UINT edge, UINT flags) {
  bool soft = (flags & BF_SOFT) != 0;
  if (edge & BDR_RAISEDOUTER) return {soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  if (edge & BDR_SUNKENOUTER) return {soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT};
  return {-1, -1};
}

EdgeColors InnerColors(UINT edge, UINT flags) {
  bool soft = (flags & BF_SOFT) != 0;
  if (edge & BDR_RAISEDINNER) return {soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW};
  if (edge & BDR_SUNKENINNER) return {soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  return {-1, -1};
}

// One ring of lines on the sides in |flags|. The top and left lines stop short of the far
// corners, which belong to the bottom and right lines, as on Windows.
void DrawRing(HDC dc, RECT &r, EdgeColors colors, UINT flags) {
  if (colors.topLeft < 0) return;
  COLORREF tl = GetSysColor(colors.topLeft), br = GetSysColor(colors.bottomRight);
  int topEnd = (flags & BF_RIGHT) ? r.right - 1 : r.right;
  int leftEnd = (flags & BF_BOTTOM) ? r.bottom - 1 : r.bottom;
  if (flags & BF_TOP) HorizontalLine(dc, r.left, topEnd, r.top, tl);
  if (flags & BF_LEFT) VerticalLine(dc, r.left, r.top, leftEnd, tl);
  if (flags & BF_RIGHT) VerticalLine(dc, r.right - 1, r.top, r.bottom, br);
  if (flags & BF_BOTTOM) HorizontalLine(dc, r.left, r.right, r.bottom - 1, br);
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

}  // namespace

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  RECT r = *qrc;
  EdgeColors outer = OuterColors(edge, grfFlags), inner = InnerColors(edge, grfFlags);
  int middle = COLOR_3DFACE;
  if (grfFlags & BF_MONO) {
    if (outer.topLeft >= 0) outer = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (inner.topLeft >= 0) inner = {COLOR_WINDOW, COLOR_WINDOW};
    middle = COLOR_WINDOW;
  } else if (grfFlags & BF_FLAT) {
    if (outer.topLeft >= 0) outer = {COLOR_3DSHADOW, COLOR_3DSHADOW};
    if (inner.topLeft >= 0) inner = {COLOR_3DFACE, COLOR_3DFACE};
  }
  if (grfFlags & BF_DIAGONAL) {
    // Diagonal edges are drawn as the line from one corner to the other in the outer colour.
    if (outer.topLeft >= 0 || inner.topLeft >= 0) {
      int color = outer.topLeft >= 0 ? outer.bottomRight : inner.bottomRight;
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
      HGDIOBJ old = SelectObject(hdc, pen);
      MoveToEx(hdc, r.left, r.bottom - 1, nullptr);
      LineTo(hdc, r.right, r.top - 1);
      SelectObject(hdc, old);
      DeleteObject(pen);
    }
    return TRUE;
  }
  DrawRing(hdc, r, outer, grfFlags);
  DrawRing(hdc, r, inner, grfFlags);
  if (grfFlags & BF_MIDDLE) FillSysColor(hdc, r, middle);
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}
