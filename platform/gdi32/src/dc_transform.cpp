// Coordinate spaces: world and page transforms, mapping modes, LAYOUT_RTL mirroring, LPtoDP/DPtoLP.
#include <algorithm>
#include <cmath>

#include "gdi_private.h"

namespace gdi32 {

Matrix Matrix::Then(const Matrix &n) const {
  Matrix r;
  r.m11 = m11 * n.m11 + m12 * n.m21;
  r.m12 = m11 * n.m12 + m12 * n.m22;
  r.m21 = m21 * n.m11 + m22 * n.m21;
  r.m22 = m21 * n.m12 + m22 * n.m22;
  r.dx = dx * n.m11 + dy * n.m21 + n.dx;
  r.dy = dx * n.m12 + dy * n.m22 + n.dy;
  return r;
}

bool Matrix::Invert(Matrix *out) const {
  double det = m11 * m22 - m12 * m21;
  if (std::fabs(det) < 1e-12) return false;
  Matrix r;
  r.m11 = m22 / det;
  r.m12 = -m12 / det;
  r.m21 = -m21 / det;
  r.m22 = m11 / det;
  r.dx = -(dx * r.m11 + dy * r.m21);
  r.dy = -(dx * r.m12 + dy * r.m22);
  *out = r;
  return true;
}

Matrix FromXform(const XFORM &x) { return Matrix{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }

XFORM ToXform(const Matrix &m) {
  return XFORM{static_cast<FLOAT>(m.m11), static_cast<FLOAT>(m.m12), static_cast<FLOAT>(m.m21),
               static_cast<FLOAT>(m.m22), static_cast<FLOAT>(m.dx), static_cast<FLOAT>(m.dy)};
}

Matrix DcObject::LogicalToPage() const {
  const DcState &s = state;
  double sx = static_cast<double>(s.viewportExt.cx) / s.windowExt.cx;
  double sy = static_cast<double>(s.viewportExt.cy) / s.windowExt.cy;
  Matrix page{sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
  if (s.graphicsMode == GM_ADVANCED) return FromXform(s.world).Then(page);
  return page;
}

void DcObject::ToSurface(double x, double y, double *sx, double *sy) const {
  LogicalToPage().Apply(x, y, sx, sy);
  if (Mirrored()) *sx = DeviceSize().cx - 1 - *sx;
  POINT o = Origin();
  *sx += o.x;
  *sy += o.y;
}

POINT DcObject::ToSurface(double x, double y) const {
  double sx, sy;
  ToSurface(x, y, &sx, &sy);
  return POINT{RoundToLong(sx), RoundToLong(sy)};
}

bool DcObject::ToLogical(POINT *pt) const {
  Matrix inverse;
  if (!LogicalToPage().Invert(&inverse)) return false;
  POINT o = Origin();
  double x = pt->x - o.x, y = pt->y - o.y;
  if (Mirrored()) x = DeviceSize().cx - 1 - x;
  double lx, ly;
  inverse.Apply(x, y, &lx, &ly);
  *pt = POINT{RoundToLong(lx), RoundToLong(ly)};
  return true;
}

RECT DcObject::RectToSurface(const RECT &logical, bool *flippedX, bool *flippedY) const {
  Matrix m = LogicalToPage();
  double x1, y1, x2, y2;
  m.Apply(logical.left, logical.top, &x1, &y1);
  m.Apply(logical.right, logical.bottom, &x2, &y2);
  LONG l = RoundToLong(x1), r = RoundToLong(x2), t = RoundToLong(y1), b = RoundToLong(y2);
  bool fx = r < l, fy = b < t;
  if (fx) std::swap(l, r);
  if (fy) std::swap(t, b);
  if (Mirrored()) {
    LONG w = DeviceSize().cx;
    LONG nl = w - r, nr = w - l;
    l = nl;
    r = nr;
    fx = !fx;
  }
  if (flippedX) *flippedX = fx;
  if (flippedY) *flippedY = fy;
  POINT o = Origin();
  return RECT{l + o.x, t + o.y, r + o.x, b + o.y};
}

RECT DcObject::SurfaceRectToLogical(const RECT &s) const {
  POINT o = Origin();
  double l = s.left - o.x, r = s.right - o.x, t = s.top - o.y, b = s.bottom - o.y;
  if (Mirrored()) {
    double w = DeviceSize().cx;
    double nl = w - r, nr = w - l;
    l = nl;
    r = nr;
  }
  Matrix inverse;
  if (!LogicalToPage().Invert(&inverse)) return RECT{0, 0, 0, 0};
  double x1, y1, x2, y2;
  inverse.Apply(l, t, &x1, &y1);
  inverse.Apply(r, b, &x2, &y2);
  RECT out{RoundToLong(std::min(x1, x2)), RoundToLong(std::min(y1, y2)), RoundToLong(std::max(x1, x2)),
           RoundToLong(std::max(y1, y2))};
  return out;
}

double DcObject::LogicalToDeviceLength(double length) const {
  Matrix m = LogicalToPage();
  double scale = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
  return length * scale;
}

namespace {

// Window and viewport extents of the fixed mapping modes.
void FixedExtents(const DcObject &dc, int mode, SIZE *window, SIZE *viewport) {
  int hres = dc.Caps(HORZRES), vres = dc.Caps(VERTRES);
  int hsize = dc.Caps(HORZSIZE), vsize = dc.Caps(VERTSIZE);
  *viewport = SIZE{hres, -vres};
  switch (mode) {
    case MM_LOMETRIC:
    case MM_ISOTROPIC: *window = SIZE{hsize * 10, vsize * 10}; break;
    case MM_HIMETRIC: *window = SIZE{hsize * 100, vsize * 100}; break;
    case MM_LOENGLISH: *window = SIZE{hsize * 1000 / 254, vsize * 1000 / 254}; break;
    case MM_HIENGLISH: *window = SIZE{hsize * 10000 / 254, vsize * 10000 / 254}; break;
    case MM_TWIPS: *window = SIZE{hsize * 14400 / 254, vsize * 14400 / 254}; break;
    default:
      *window = SIZE{1, 1};
      *viewport = SIZE{1, 1};
  }
}

// MM_ISOTROPIC keeps one logical unit the same physical size on both axes by shrinking the
// viewport extent of the longer axis.
void FixIsotropic(DcObject &dc) {
  DcState &s = dc.state;
  if (s.mapMode != MM_ISOTROPIC) return;
  double xdim = std::fabs(static_cast<double>(s.viewportExt.cx) * dc.Caps(HORZSIZE) / (dc.Caps(HORZRES) * static_cast<double>(s.windowExt.cx)));
  double ydim = std::fabs(static_cast<double>(s.viewportExt.cy) * dc.Caps(VERTSIZE) / (dc.Caps(VERTRES) * static_cast<double>(s.windowExt.cy)));
  if (xdim > ydim) {
    LONG cx = RoundToLong(s.viewportExt.cx * ydim / xdim);
    s.viewportExt.cx = cx ? cx : (s.viewportExt.cx >= 0 ? 1 : -1);
  } else if (ydim > xdim) {
    LONG cy = RoundToLong(s.viewportExt.cy * xdim / ydim);
    s.viewportExt.cy = cy ? cy : (s.viewportExt.cy >= 0 ? 1 : -1);
  }
}

template <class F>
BOOL Modify(HDC hdc, F &&f) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  GdiGuard guard(GdiLock());
  return f(*dc);
}

bool IsIdentity(const XFORM &x) {
  return x.eM11 == 1 && x.eM12 == 0 && x.eM21 == 0 && x.eM22 == 1 && x.eDx == 0 && x.eDy == 0;
}

}  // namespace

}  // namespace gdi32

using namespace gdi32;

DWORD WINAPI SetLayout(HDC hdc, DWORD l) {
  auto dc = LookupDc(hdc);
  if (!dc) return GDI_ERROR;
  GdiGuard guard(GdiLock());
  DWORD old = dc->state.layout;
  dc->state.layout = l;
  dc->ClipChanged();
  return old;
}

DWORD WINAPI GetLayout(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return GDI_ERROR;
  GdiGuard guard(GdiLock());
  return dc->state.layout;
}

int WINAPI SetMapMode(HDC hdc, int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  GdiGuard guard(GdiLock());
  int old = dc->state.mapMode;
  if (mode == old && (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC)) return old;
  if (mode != MM_ANISOTROPIC) FixedExtents(*dc, mode, &dc->state.windowExt, &dc->state.viewportExt);
  dc->state.mapMode = mode;
  return old;
}

int WINAPI GetMapMode(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  GdiGuard guard(GdiLock());
  return dc->state.mapMode;
}

namespace {

// The origins and extents of the window and the viewport, each set, read and offset alike.
BOOL SetOrigin(HDC hdc, POINT DcState::*origin, int x, int y, LPPOINT lppt) {
  return Modify(hdc, [&](DcObject &dc) {
    if (lppt) *lppt = dc.state.*origin;
    dc.state.*origin = POINT{x, y};
    return TRUE;
  });
}

BOOL OffsetOrigin(HDC hdc, POINT DcState::*origin, int x, int y, LPPOINT lppt) {
  return Modify(hdc, [&](DcObject &dc) {
    if (lppt) *lppt = dc.state.*origin;
    (dc.state.*origin).x += x;
    (dc.state.*origin).y += y;
    return TRUE;
  });
}

// Extents change only in the scalable mapping modes; zero is refused.
BOOL SetExtent(HDC hdc, SIZE DcState::*extent, int x, int y, LPSIZE lpsz) {
  return Modify(hdc, [&](DcObject &dc) {
    if (lpsz) *lpsz = dc.state.*extent;
    if (dc.state.mapMode != MM_ISOTROPIC && dc.state.mapMode != MM_ANISOTROPIC) return TRUE;
    if (!x || !y) return FALSE;
    dc.state.*extent = SIZE{x, y};
    FixIsotropic(dc);
    return TRUE;
  });
}

template <class T>
BOOL GetState(HDC hdc, T DcState::*field, T *out) {
  return Modify(hdc, [&](DcObject &dc) {
    if (!out) return FALSE;
    *out = dc.state.*field;
    return TRUE;
  });
}

}  // namespace

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &DcState::viewportOrg, x, y, lppt); }
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) { return GetState(hdc, &DcState::viewportOrg, lppoint); }
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return OffsetOrigin(hdc, &DcState::viewportOrg, x, y, lppt);
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetOrigin(hdc, &DcState::windowOrg, x, y, lppt); }
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return GetState(hdc, &DcState::windowOrg, lppoint); }
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return OffsetOrigin(hdc, &DcState::windowOrg, x, y, lppt);
}
BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) { return SetExtent(hdc, &DcState::viewportExt, x, y, lpsz); }
BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize) { return GetState(hdc, &DcState::viewportExt, lpsize); }
BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) { return SetExtent(hdc, &DcState::windowExt, x, y, lpsz); }
BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize) { return GetState(hdc, &DcState::windowExt, lpsize); }

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  return Modify(hdc, [&](DcObject &dc) {
    if (c < 0 || (c > 0 && !lppt)) return FALSE;
    Matrix m = dc.LogicalToPage();
    LONG w = dc.DeviceSize().cx;
    for (int i = 0; i < c; ++i) {
      double x, y;
      m.Apply(lppt[i].x, lppt[i].y, &x, &y);
      if (dc.Mirrored()) x = w - 1 - x;
      lppt[i] = POINT{RoundToLong(x), RoundToLong(y)};
    }
    return TRUE;
  });
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  return Modify(hdc, [&](DcObject &dc) {
    if (c < 0 || (c > 0 && !lppt)) return FALSE;
    Matrix inverse;
    if (!dc.LogicalToPage().Invert(&inverse)) return FALSE;
    LONG w = dc.DeviceSize().cx;
    for (int i = 0; i < c; ++i) {
      double x = lppt[i].x, y = lppt[i].y;
      if (dc.Mirrored()) x = w - 1 - x;
      double lx, ly;
      inverse.Apply(x, y, &lx, &ly);
      lppt[i] = POINT{RoundToLong(lx), RoundToLong(ly)};
    }
    return TRUE;
  });
}

int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
  if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  GdiGuard guard(GdiLock());
  // Going back to GM_COMPATIBLE needs the identity world transform.
  if (iMode == GM_COMPATIBLE && !IsIdentity(dc->state.world)) return 0;
  int old = dc->state.graphicsMode;
  dc->state.graphicsMode = iMode;
  return old;
}

int WINAPI GetGraphicsMode(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  GdiGuard guard(GdiLock());
  return dc->state.graphicsMode;
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM *lpxf) {
  return Modify(hdc, [&](DcObject &dc) {
    if (!lpxf || dc.state.graphicsMode != GM_ADVANCED) return FALSE;
    Matrix unused;
    if (!FromXform(*lpxf).Invert(&unused)) return FALSE;
    dc.state.world = *lpxf;
    return TRUE;
  });
}

BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
  return Modify(hdc, [&](DcObject &dc) {
    if (!lpxf) return FALSE;
    *lpxf = dc.state.world;
    return TRUE;
  });
}

BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM *lpxf, DWORD mode) {
  return Modify(hdc, [&](DcObject &dc) {
    if (dc.state.graphicsMode != GM_ADVANCED) return FALSE;
    Matrix world = FromXform(dc.state.world), result;
    switch (mode) {
      case MWT_IDENTITY: dc.state.world = XFORM{1, 0, 0, 1, 0, 0}; return TRUE;
      case MWT_LEFTMULTIPLY:
        if (!lpxf) return FALSE;
        result = FromXform(*lpxf).Then(world);
        break;
      case MWT_RIGHTMULTIPLY:
        if (!lpxf) return FALSE;
        result = world.Then(FromXform(*lpxf));
        break;
      default: return FALSE;
    }
    Matrix unused;
    if (!result.Invert(&unused)) return FALSE;
    dc.state.world = ToXform(result);
    return TRUE;
  });
}
