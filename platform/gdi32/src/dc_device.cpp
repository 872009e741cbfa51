// A DC's drawing on its surface (the part a driver-backed DC replaces), colour and brush
// resolution, and the hooks the text code draws through.
#include <cmath>

#include "gdi_private.h"

namespace gdi32 {

DrawColors DcObject::Colors() const {
  DrawColors c;
  c.textColor = ResolveColor(state.textColor);
  c.bkColor = ResolveColor(state.bkColor);
  c.transparentBk = state.bkMode == TRANSPARENT;
  return c;
}

POINT DcObject::BrushOriginOnSurface() const {
  POINT o = Origin();
  return POINT{state.brushOrg.x + o.x, state.brushOrg.y + o.y};
}

COLORREF DcObject::ResolveColor(COLORREF color) const {
  if ((color >> 24) == 0x01) {
    auto palette = std::static_pointer_cast<PaletteObject>(state.palette.object);
    size_t index = color & 0xFFFF;
    if (!palette || index >= palette->entries.size()) return 0;
    const PALETTEENTRY &e = palette->entries[index];
    return RGB(e.peRed, e.peGreen, e.peBlue);
  }
  return color & 0x00FFFFFF;
}

BrushSpec DcObject::SpecOfBrush(const BrushObject &brush) const {
  BrushSpec spec;
  switch (brush.style) {
    case BS_NULL: spec.style = BrushSpec::Style::kNull; break;
    case BS_HATCHED:
      spec.style = BrushSpec::Style::kHatch;
      spec.color = ResolveColor(brush.color);
      spec.hatch = static_cast<int>(brush.hatch);
      break;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
      spec.style = BrushSpec::Style::kPattern;
      spec.pattern = brush.pattern;
      spec.patternMonochrome = brush.patternMonochrome;
      break;
    default:
      spec.style = BrushSpec::Style::kSolid;
      spec.color = ResolveColor(brush.dcBrush ? state.dcBrushColor : brush.color);
  }
  return spec;
}

bool DcObject::DeviceBlit(const BlitParams &p) {
  if (printer) return printer->Blit(p, Colors(), BrushOriginOnSurface(), Clip());
  Surface *target = surface();
  if (!target) return true;
  std::optional<winplat::gdi::RealizedBrush> brush;
  if (p.brush) brush.emplace(*p.brush, *target, Colors());
  winplat::gdi::BlitRequest request;
  request.dest = target;
  request.destRect = p.destRect;
  request.source = p.source;
  request.sourceRect = p.sourceRect;
  request.mirrorX = p.mirrorX;
  request.mirrorY = p.mirrorY;
  request.colors = p.colors;
  request.brush = brush ? &*brush : nullptr;
  request.brushOrigin = BrushOriginOnSurface();
  request.rop = p.rop;
  request.stretchMode = p.stretchMode;
  request.clip = &Clip();
  request.colorKey = p.colorKey;
  request.keyColor = p.keyColor;
  return winplat::gdi::RasterBlit(request);
}

bool DcObject::DevicePaint(const Region &area, const BrushSpec &brush, uint8_t rop) {
  if (printer) {
    if (area.IsEmpty()) return true;
    return printer->Paint(area.Combine(Clip(), RGN_AND), brush, Colors(), BrushOriginOnSurface(), rop);
  }
  Surface *target = surface();
  if (!target || area.IsEmpty()) return true;
  bool usesPattern = winplat::gdi::Rop3UsesPattern(rop);
  std::optional<winplat::gdi::RealizedBrush> realized;
  if (usesPattern) realized.emplace(brush, *target, Colors());
  Region clip = area.Combine(Clip(), RGN_AND);
  winplat::gdi::BlitRequest request;
  request.dest = target;
  request.destRect = clip.Bounds();
  request.brush = realized ? &*realized : nullptr;
  request.brushOrigin = BrushOriginOnSurface();
  request.rop = rop;
  request.clip = &clip;
  return winplat::gdi::RasterBlit(request);
}

bool DcObject::DeviceAlphaBlend(const RECT &destRect, const Surface &source, const RECT &sourceRect, BLENDFUNCTION blend) {
  if (printer) return printer->AlphaBlend(destRect, source, sourceRect, blend, Clip());
  Surface *target = surface();
  if (!target) return true;
  return winplat::gdi::RasterAlphaBlend(*target, destRect, source, sourceRect, blend, &Clip());
}

void DcObject::DeviceBlendCoverage(const RECT &box, const uint8_t *coverage, int stride, COLORREF color) {
  if (printer) return printer->BlendCoverage(box, coverage, stride, color, Clip());
  Surface *target = surface();
  if (!target) return;
  winplat::gdi::RasterBlendCoverage(*target, box, coverage, stride, color, &Clip());
}

}  // namespace gdi32

namespace winplat::gdi {

bool GetTextState(HDC hdc, TextState *out) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc || !out) return false;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  out->textColor = dc->ResolveColor(dc->state.textColor);
  out->bkColor = dc->ResolveColor(dc->state.bkColor);
  out->bkMode = dc->state.bkMode;
  out->textAlign = dc->state.textAlign;
  out->font = static_cast<HFONT>(dc->state.font.handle);
  out->currentPosition = dc->ToSurface(dc->state.currentPos.x, dc->state.currentPos.y);
  out->layout = dc->state.layout;
  out->graphicsMode = dc->state.graphicsMode;
  return true;
}

void SetCurrentPositionDevice(HDC hdc, POINT pt) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc) return;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  if (dc->ToLogical(&pt)) dc->state.currentPos = pt;
}

bool LogicalToDevice(HDC hdc, POINT *pt, int count) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc || (count > 0 && !pt)) return false;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  for (int i = 0; i < count; ++i) pt[i] = dc->ToSurface(pt[i].x, pt[i].y);
  return true;
}

bool LogicalScale(HDC hdc, double *sx, double *sy) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc) return false;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  gdi32::Matrix m = dc->LogicalToPage();
  if (sx) *sx = std::sqrt(m.m11 * m.m11 + m.m12 * m.m12);
  if (sy) *sy = std::sqrt(m.m21 * m.m21 + m.m22 * m.m22);
  return true;
}

void BlendCoverage(HDC hdc, const RECT &box, const uint8_t *coverage, int coverageStride, COLORREF color) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc) return;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  dc->DeviceBlendCoverage(box, coverage, coverageStride, dc->ResolveColor(color));
}

void FillDeviceRect(HDC hdc, const RECT &rect, COLORREF color) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc) return;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  BrushSpec spec;
  spec.color = dc->ResolveColor(color);
  dc->DevicePaint(gdi32::Region(rect), spec, 0xF0);
}

BOOL FillRectWithBrush(HDC hdc, const RECT &rect, HBRUSH hbrush, DWORD rop) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc) return FALSE;
  uint8_t index = Rop3Index(rop);
  std::shared_ptr<gdi32::BrushObject> brush;
  if (Rop3UsesPattern(index)) {
    brush = gdi32::Lookup<gdi32::BrushObject>(hbrush, GdiKind::Brush);
    if (!brush) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (Rop3UsesSource(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (rect.left >= rect.right || rect.top >= rect.bottom) return TRUE;  // as FillRect: nothing to fill
  gdi32::GdiGuard guard(gdi32::GdiLock());
  BrushSpec spec = brush ? dc->SpecOfBrush(*brush) : BrushSpec{};
  return dc->DevicePaint(gdi32::Region(dc->RectToSurface(rect)), spec, index);
}

}  // namespace winplat::gdi
