// Pens and brushes: CreatePen, solid, hatch, pattern and DIB pattern brushes.
#include "gdi_private.h"

using namespace gdi32;

namespace {

template <class T>
HGDIOBJ InsertNew(std::shared_ptr<T> object) {
  HGDIOBJ handle = winplat::gdi::InsertGdiObject(std::move(object));
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

}  // namespace

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  int style = iStyle & PS_STYLE_MASK;
  if (style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<PenObject>();
  pen->style = static_cast<UINT>(style);
  pen->width = cWidth < 0 ? 0 : cWidth;
  pen->color = color;
  return static_cast<HPEN>(InsertNew(pen));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN *plpen) {
  if (!plpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_SOLID;
  brush->color = color;
  return static_cast<HBRUSH>(InsertNew(brush));
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_HATCHED;
  brush->color = color;
  brush->hatch = static_cast<ULONG_PTR>(iHatch);
  return static_cast<HBRUSH>(InsertNew(brush));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto bitmap = Lookup<BitmapObject>(hbm, GdiKind::Bitmap);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  GdiGuard guard(GdiLock());
  brush->style = BS_PATTERN;
  brush->hatch = reinterpret_cast<ULONG_PTR>(hbm);
  // The brush keeps its own copy: later changes to the bitmap do not reach it.
  auto copy = winplat::gdi::CopySurface(*bitmap->surface);
  if (!copy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  brush->pattern = copy;
  brush->patternMonochrome = bitmap->Monochrome();
  return static_cast<HBRUSH>(InsertNew(brush));
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void *lpPackedDIB, UINT iUsage) {
  if (!lpPackedDIB || iUsage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto *info = static_cast<const BITMAPINFO *>(lpPackedDIB);
  winplat::gdi::DibInfo dib;
  if (winplat::gdi::ParseBitmapInfo(info, iUsage, nullptr, &dib) != winplat::gdi::DibError::kOk) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dib.bits = static_cast<const uint8_t *>(lpPackedDIB) + dib.bitsOffset;
  auto surface = winplat::gdi::SurfaceFromDib(dib);
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  brush->style = BS_DIBPATTERNPT;
  brush->hatch = reinterpret_cast<ULONG_PTR>(lpPackedDIB);
  brush->pattern = surface;
  return static_cast<HBRUSH>(InsertNew(brush));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH *plbrush) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void *>(plbrush->lbHatch), LOWORD(plbrush->lbColor));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
