// Region objects: creation, combination, queries, region data, and filling regions on a DC.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi_private.h"

using namespace gdi32;

namespace {

HRGN NewRegion(Region region) {
  auto object = std::make_shared<RegionObject>();
  object->region = std::move(region);
  HRGN handle = static_cast<HRGN>(winplat::gdi::InsertGdiObject(object));
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

std::shared_ptr<RegionObject> LookupRegion(HRGN hrgn) {
  auto object = Lookup<RegionObject>(hrgn, GdiKind::Region);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

RECT Ordered(int x1, int y1, int x2, int y2) {
  return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

namespace gdi32 {

namespace {

// The pixel span of row |y| of an ellipse inscribed in [left, right) x [top, bottom): pixel
// centres whose normalised distance from the centre is at most 1.
bool EllipseRow(double left, double top, double right, double bottom, int y, int *x0, int *x1) {
  double a = (right - left) / 2, b = (bottom - top) / 2;
  double dy = (y + 0.5 - (top + b)) / b, q = 1 - dy * dy;
  if (a <= 0 || b <= 0 || q < 0) return false;
  double cx = left + a, half = a * std::sqrt(q);
  *x0 = static_cast<int>(std::max(std::ceil(cx - half - 0.5), left));
  *x1 = static_cast<int>(std::min(std::floor(cx + half - 0.5) + 1, right));
  return *x1 > *x0;
}

}  // namespace

Region EllipseRegion(const RECT &box, const RECT &limit) {
  std::vector<winplat::gdi::Span> spans;
  int top = std::max(box.top, limit.top), bottom = std::min(box.bottom, limit.bottom);
  for (int y = top; y < bottom; ++y) {
    int x0, x1;
    if (EllipseRow(box.left, box.top, box.right, box.bottom, y, &x0, &x1)) spans.push_back({y, x0, x1});
  }
  return Region::FromSpans(std::move(spans));
}

Region RoundRectRegion(const RECT &box, int w, int h, const RECT &limit) {
  w = std::min<int>(std::abs(w), box.right - box.left);
  h = std::min<int>(std::abs(h), box.bottom - box.top);
  if (w < 2 || h < 2) return Region(box).Intersect(limit);
  // Each row: the corner ellipse's row (top half at the top, bottom half at the bottom), its
  // right half moved to the right edge; full width between.
  std::vector<winplat::gdi::Span> spans;
  int shiftX = (box.right - box.left) - w, shiftY = (box.bottom - box.top) - h;
  int top = std::max(box.top, limit.top), bottom = std::min(box.bottom, limit.bottom);
  for (int y = top; y < bottom; ++y) {
    int row = y - box.top;
    if (row >= h / 2 && row < h / 2 + shiftY) {
      spans.push_back({y, box.left, box.right});
      continue;
    }
    int cornerRow = row < h / 2 ? row : row - shiftY;
    int x0, x1;
    if (EllipseRow(0, 0, w, h, cornerRow, &x0, &x1)) spans.push_back({y, box.left + x0, box.left + x1 + shiftX});
  }
  return Region::FromSpans(std::move(spans));
}

}  // namespace gdi32

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) { return NewRegion(Region(Ordered(x1, y1, x2, y2))); }

HRGN WINAPI CreateRectRgnIndirect(const RECT *lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

namespace {

// Curved regions are built row by row: boxes beyond any screen or page are refused.
constexpr int kMaxCurvedRegion = 1 << 16;

bool CurvedBoxOk(const RECT &box) {
  if (int64_t{box.right} - box.left <= kMaxCurvedRegion && int64_t{box.bottom} - box.top <= kMaxCurvedRegion) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  RECT box = Ordered(x1, y1, x2, y2);
  if (!CurvedBoxOk(box)) return nullptr;
  return NewRegion(EllipseRegion(box, box));
}

HRGN WINAPI CreateEllipticRgnIndirect(const RECT *lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  RECT box = Ordered(x1, y1, x2, y2);
  if (!CurvedBoxOk(box)) return nullptr;
  return NewRegion(RoundRectRegion(box, w, h, box));
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto rgn = LookupRegion(hrgn);
  if (!rgn) return FALSE;
  GdiGuard guard(GdiLock());
  rgn->region = Region(Ordered(left, top, right, bottom));
  return TRUE;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  auto dst = LookupRegion(hrgnDst), a = LookupRegion(hrgnSrc1);
  if (!dst || !a) return ERROR;
  GdiGuard guard(GdiLock());
  if (iMode == RGN_COPY) {
    dst->region = a->region;
    return dst->region.Type();
  }
  if (iMode < RGN_AND || iMode > RGN_DIFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  auto b = LookupRegion(hrgnSrc2);
  if (!b) return ERROR;
  dst->region = a->region.Combine(b->region, iMode);
  return dst->region.Type();
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  auto rgn = LookupRegion(hrgn);
  if (!rgn) return ERROR;
  GdiGuard guard(GdiLock());
  rgn->region.Offset(x, y);
  return rgn->region.Type();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto rgn = LookupRegion(hrgn);
  if (!rgn) return FALSE;
  GdiGuard guard(GdiLock());
  return rgn->region.Contains(x, y);
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT *lprect) {
  auto rgn = LookupRegion(hrgn);
  if (!rgn || !lprect) return FALSE;
  GdiGuard guard(GdiLock());
  return rgn->region.Intersects(Ordered(lprect->left, lprect->top, lprect->right, lprect->bottom));
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto rgn = LookupRegion(hrgn);
  if (!rgn || !lprc) return ERROR;
  GdiGuard guard(GdiLock());
  *lprc = rgn->region.Bounds();
  return rgn->region.Type();
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = LookupRegion(hrgn1), b = LookupRegion(hrgn2);
  if (!a || !b) return ERROR;
  GdiGuard guard(GdiLock());
  return a->region == b->region;
}

DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  auto rgn = LookupRegion(hrgn);
  if (!rgn) return 0;
  GdiGuard guard(GdiLock());
  const auto &rects = rgn->region.Rects();
  DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!lpRgnData) return needed;
  if (nCount < needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
  lpRgnData->rdh.iType = RDH_RECTANGLES;
  lpRgnData->rdh.nCount = static_cast<DWORD>(rects.size());
  lpRgnData->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  lpRgnData->rdh.rcBound = rgn->region.Bounds();
  if (!rects.empty()) std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return needed;
}

HRGN WINAPI ExtCreateRegion(const XFORM *lpx, DWORD nCount, const RGNDATA *lpData) {
  if (!lpData || nCount < sizeof(RGNDATAHEADER) || lpData->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      lpData->rdh.iType != RDH_RECTANGLES ||
      static_cast<uint64_t>(lpData->rdh.nCount) * sizeof(RECT) > nCount - lpData->rdh.dwSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpx && (lpx->eM12 != 0 || lpx->eM21 != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Region region;
  const char *base = reinterpret_cast<const char *>(lpData) + lpData->rdh.dwSize;
  for (DWORD i = 0; i < lpData->rdh.nCount; ++i) {
    RECT r;
    std::memcpy(&r, base + i * sizeof(RECT), sizeof(RECT));
    if (lpx) {
      double x1 = r.left * lpx->eM11 + lpx->eDx, x2 = r.right * lpx->eM11 + lpx->eDx;
      double y1 = r.top * lpx->eM22 + lpx->eDy, y2 = r.bottom * lpx->eM22 + lpx->eDy;
      r = Ordered(RoundToLong(x1), RoundToLong(y1), RoundToLong(x2), RoundToLong(y2));
    }
    region = region.Combine(Region(r), RGN_OR);
  }
  return NewRegion(std::move(region));
}

namespace {

// A region given in logical coordinates as surface pixels (regions are not rotated).
Region RegionOnSurface(DcObject &dc, const Region &logical) {
  Region out;
  for (const RECT &r : logical.Rects()) out = out.Combine(Region(dc.RectToSurface(r)), RGN_OR);
  return out;
}

BOOL PaintRegionWith(HDC hdc, HRGN hrgn, HBRUSH hbr, bool useSelected, uint8_t rop) {
  auto dc = LookupDc(hdc);
  auto rgn = LookupRegion(hrgn);
  if (!dc || !rgn) return FALSE;
  GdiGuard guard(GdiLock());
  BrushSpec spec;
  if (!useSelected || rop != 0x55) {
    auto brush = useSelected ? std::static_pointer_cast<BrushObject>(dc->state.brush.object)
                             : Lookup<BrushObject>(hbr, GdiKind::Brush);
    if (!brush) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    spec = dc->SpecOfBrush(*brush);
  }
  return dc->DevicePaint(RegionOnSurface(*dc, rgn->region), spec, rop);
}

}  // namespace

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) { return PaintRegionWith(hdc, hrgn, hbr, false, 0xF0); }

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  uint8_t rop;
  {
    GdiGuard guard(GdiLock());
    rop = winplat::gdi::Rop2ToRop3(dc->state.rop2);
  }
  return PaintRegionWith(hdc, hrgn, nullptr, true, rop);
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) { return PaintRegionWith(hdc, hrgn, nullptr, true, 0x55); }

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  auto dc = LookupDc(hdc);
  auto rgn = LookupRegion(hrgn);
  if (!dc || !rgn) return FALSE;
  auto brush = Lookup<BrushObject>(hbr, GdiKind::Brush);
  if (!brush) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GdiGuard guard(GdiLock());
  // The frame is the region minus the region shrunk by w and h: the pixels within w columns or
  // h rows of its outside.
  const Region &r = rgn->region;
  Region inner = r;
  for (int dx = -w; dx <= w; ++dx) {
    Region shifted = r;
    shifted.Offset(dx, 0);
    inner = inner.Combine(shifted, RGN_AND);
  }
  Region both = inner;
  for (int dy = -h; dy <= h; ++dy) {
    Region shifted = inner;
    shifted.Offset(0, dy);
    both = both.Combine(shifted, RGN_AND);
  }
  Region frame = r.Combine(both, RGN_DIFF);
  return dc->DevicePaint(RegionOnSurface(*dc, frame), dc->SpecOfBrush(*brush), 0xF0);
}
