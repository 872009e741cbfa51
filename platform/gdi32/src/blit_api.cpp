// BitBlt, StretchBlt, PatBlt, TransparentBlt and AlphaBlend between DCs.
#include "gdi_private.h"

using namespace gdi32;

namespace {

// Where a logical rectangle lies on a DC's surface and whether the image runs reversed on it
// (negative extents, flipping mapping modes, LAYOUT_RTL unless bitmaps keep their orientation).
RECT BlitRect(const DcObject &dc, int x, int y, int w, int h, DWORD rop, bool *flipX, bool *flipY) {
  RECT r = dc.RectToSurface(ExtentRect(x, y, w, h), flipX, flipY);
  if (dc.Mirrored() && ((dc.state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED) || (rop & NOMIRRORBITMAP)))
    *flipX = !*flipX;
  return r;
}

SourceColors ColorsFor(const DcObject &dest, const DcObject &source) {
  SourceColors colors;
  auto bitmap = source.bitmap();
  colors.monochromeSource = bitmap && bitmap->Monochrome();
  colors.foreground = dest.ResolveColor(dest.state.textColor);
  colors.background = dest.ResolveColor(dest.state.bkColor);
  colors.sourceBackground = source.ResolveColor(source.state.bkColor);
  return colors;
}

BOOL Blt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop) {
  auto dest = LookupDc(hdcDest);
  if (!dest) return FALSE;
  uint8_t index = winplat::gdi::Rop3Index(rop);
  bool useSource = winplat::gdi::Rop3UsesSource(index);
  std::shared_ptr<DcObject> source;
  if (useSource) {
    source = LookupDc(hdcSrc);
    if (!source) return FALSE;
  }
  if (!wd || !hd) return TRUE;
  GdiGuard guard(GdiLock());
  DcObject::BlitParams params;
  bool fdx, fdy;
  params.destRect = BlitRect(*dest, xd, yd, wd, hd, rop, &fdx, &fdy);
  params.rop = index;
  params.stretchMode = dest->state.stretchMode;
  if (useSource) {
    params.source = source->surface();
    if (!params.source) return FALSE;
    if (!ws || !hs) return TRUE;
    bool fsx, fsy;
    params.sourceRect = BlitRect(*source, xs, ys, ws, hs, 0, &fsx, &fsy);
    params.mirrorX = fdx != fsx;
    params.mirrorY = fdy != fsy;
    params.colors = ColorsFor(*dest, *source);
  }
  BrushSpec brush;
  if (winplat::gdi::Rop3UsesPattern(index)) {
    auto object = std::static_pointer_cast<BrushObject>(dest->state.brush.object);
    if (!object) return TRUE;
    brush = dest->SpecOfBrush(*object);
    params.brush = &brush;
  }
  return dest->DeviceBlit(params);
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return Blt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  return Blt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (winplat::gdi::Rop3UsesSource(winplat::gdi::Rop3Index(rop))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Blt(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                           int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto dest = LookupDc(hdcDest);
  auto source = LookupDc(hdcSrc);
  if (!dest || !source) return FALSE;
  GdiGuard guard(GdiLock());
  DcObject::BlitParams params;
  bool fdx, fdy, fsx, fsy;
  params.destRect = BlitRect(*dest, xoriginDest, yoriginDest, wDest, hDest, 0, &fdx, &fdy);
  params.source = source->surface();
  if (!params.source) return FALSE;
  params.sourceRect = BlitRect(*source, xoriginSrc, yoriginSrc, wSrc, hSrc, 0, &fsx, &fsy);
  params.mirrorX = fdx != fsx;
  params.mirrorY = fdy != fsy;
  params.colors = ColorsFor(*dest, *source);
  params.rop = 0xCC;
  params.stretchMode = COLORONCOLOR;
  params.colorKey = true;
  params.keyColor = source->ResolveColor(crTransparent);
  return dest->DeviceBlit(params);
}

BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 || ftn.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto dest = LookupDc(hdcDest);
  auto source = LookupDc(hdcSrc);
  if (!dest || !source) return FALSE;
  GdiGuard guard(GdiLock());
  Surface *src = source->surface();
  if (!src) return FALSE;
  bool f1, f2;
  RECT d = BlitRect(*dest, xoriginDest, yoriginDest, wDest, hDest, 0, &f1, &f2);
  RECT s = BlitRect(*source, xoriginSrc, yoriginSrc, wSrc, hSrc, 0, &f1, &f2);
  // The source rectangle must lie inside the source surface.
  if (s.left < 0 || s.top < 0 || s.right > src->width || s.bottom > src->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return dest->DeviceAlphaBlend(d, *src, s, ftn);
}
