// Clipping: SelectClipRgn/ExtSelectClipRgn, IntersectClipRect/ExcludeClipRect, GetClipBox/GetClipRgn.
#include "gdi_private.h"

using namespace gdi32;

namespace {

// The device area of a DC in device coordinates: what "no clip region" means.
Region DeviceArea(const DcObject &dc) {
  SIZE size = dc.DeviceSize();
  return Region(RECT{0, 0, size.cx, size.cy});
}

int EffectiveType(DcObject &dc) { return dc.Clip().Type(); }

// A logical rectangle in device (origin-relative, mirrored) coordinates.
RECT DeviceRect(const DcObject &dc, const RECT &logical) {
  RECT r = dc.RectToSurface(logical);
  POINT o = dc.Origin();
  return RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

int CombineClip(HDC hdc, const Region &region, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  GdiGuard guard(GdiLock());
  if (mode == RGN_COPY) dc->state.clip = region;
  else dc->state.clip = (dc->state.clip ? *dc->state.clip : DeviceArea(*dc)).Combine(region, mode);
  dc->ClipChanged();
  return EffectiveType(*dc);
}

}  // namespace

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (!hrgn) {
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    GdiGuard guard(GdiLock());
    dc->state.clip.reset();
    dc->ClipChanged();
    return EffectiveType(*dc);
  }
  auto rgn = Lookup<RegionObject>(hrgn, GdiKind::Region);
  if (!rgn) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  Region region;
  {
    GdiGuard guard(GdiLock());
    region = dc->Mirrored() ? rgn->region.MirroredX(dc->DeviceSize().cx) : rgn->region;
  }
  return CombineClip(hdc, region, mode);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  RECT r;
  {
    GdiGuard guard(GdiLock());
    r = DeviceRect(*dc, RECT{left, top, right, bottom});
  }
  return CombineClip(hdc, Region(r), RGN_AND);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  RECT r;
  {
    GdiGuard guard(GdiLock());
    r = DeviceRect(*dc, RECT{left, top, right, bottom});
  }
  return CombineClip(hdc, Region(r), RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  GdiGuard guard(GdiLock());
  if (dc->state.clip) {
    Matrix m = dc->LogicalToPage();
    int dx = RoundToLong(x * m.m11), dy = RoundToLong(y * m.m22);
    if (dc->Mirrored()) dx = -dx;
    dc->state.clip->Offset(dx, dy);
    dc->ClipChanged();
  }
  return EffectiveType(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  auto dc = LookupDc(hdc);
  if (!dc || !lprect) return ERROR;
  GdiGuard guard(GdiLock());
  const Region &clip = dc->Clip();
  *lprect = clip.IsEmpty() ? RECT{0, 0, 0, 0} : dc->SurfaceRectToLogical(clip.Bounds());
  return clip.Type();
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  auto dc = LookupDc(hdc);
  auto rgn = Lookup<RegionObject>(hrgn, GdiKind::Region);
  if (!dc || !rgn) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  GdiGuard guard(GdiLock());
  if (!dc->state.clip) return 0;
  rgn->region = dc->Mirrored() ? dc->state.clip->MirroredX(dc->DeviceSize().cx) : *dc->state.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return -1;
  GdiGuard guard(GdiLock());
  POINT p = dc->ToSurface(x, y);
  return dc->Clip().Contains(p.x, p.y);
}

BOOL WINAPI RectVisible(HDC hdc, const RECT *lprect) {
  auto dc = LookupDc(hdc);
  if (!dc || !lprect) return FALSE;
  GdiGuard guard(GdiLock());
  return dc->Clip().Intersects(dc->RectToSurface(*lprect));
}
