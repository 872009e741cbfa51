// Engine blits on engine bitmaps: EngBitBlt, EngCopyBits, EngStretchBlt, EngPlgBlt,
// EngTransparentBlt, EngAlphaBlend and EngPaint, drawn by the raster core.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine_private.h"

namespace winddi {
namespace {

using winplat::ddi::PixelsOf;

RECT Normalized(const RECTL &r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

RECT Bounds(const gdi::Surface &s) { return RECT{0, 0, s.width, s.height}; }

// A source seen through a translation table: an indexed copy whose colour table gives each
// index the destination colour the table maps it to.
std::shared_ptr<gdi::Surface> Translated(const std::shared_ptr<gdi::Surface> &source, const gdi::Surface &dest,
                                         XLATEOBJ *pxlo) {
  if (!source || !pxlo || !(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate || source->bitsPerPixel > 8)
    return source;
  auto copy = std::make_shared<gdi::Surface>(*source);
  size_t n = size_t{1} << source->bitsPerPixel;
  copy->palette.resize(n);
  for (size_t i = 0; i < n; ++i) {
    ULONG value = i < pxlo->cEntries ? pxlo->pulXlate[i] : 0;
    COLORREF c = gdi::PixelToColor(dest, value);
    copy->palette[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  return copy;
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

// The one blit routine behind the Eng blits.
static BOOL Blit(SURFOBJ *psoTrg, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, const RECTL &destRect,
                 const RECT *sourceRect, BRUSHOBJ *pbo, POINTL *pptlBrush, uint8_t rop, int stretchMode,
                 const COLORREF *key) {
  auto dest = PixelsOf(psoTrg);
  if (!dest) return Fail(ERROR_INVALID_PARAMETER);
  UseDestinationPalette(dest.get(), pxlo);
  gdi::BlitRequest request;
  request.dest = dest.get();
  request.destRect = Normalized(destRect);
  request.mirrorX = destRect.right < destRect.left;
  request.mirrorY = destRect.bottom < destRect.top;
  std::shared_ptr<gdi::Surface> source;
  if (gdi::Rop3UsesSource(rop)) {
    source = Translated(PixelsOf(psoSrc), *dest, pxlo);
    if (!source || !sourceRect) return Fail(ERROR_INVALID_PARAMETER);
    request.source = source.get();
    request.sourceRect = *sourceRect;
  }
  std::optional<gdi::RealizedBrush> brush;
  if (gdi::Rop3UsesPattern(rop)) {
    gdi::BrushSpec spec;
    gdi::DrawColors colors;
    if (!BrushSpecOf(pbo, *dest, &spec, &colors)) return Fail(ERROR_INVALID_PARAMETER);
    brush.emplace(spec, *dest, colors);
    request.brush = &*brush;
    if (pptlBrush) request.brushOrigin = POINT{pptlBrush->x, pptlBrush->y};
  }
  request.rop = rop;
  request.stretchMode = stretchMode;
  gdi::Region clip = ClipRegion(pco, Bounds(*dest));
  request.clip = &clip;
  if (key) {
    request.colorKey = true;
    request.keyColor = *key;
  }
  return gdi::RasterBlit(request) ? TRUE : FALSE;
}

}  // namespace winddi

using namespace winddi;

BOOL APIENTRY EngBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                        RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask, BRUSHOBJ *pbo, POINTL *pptlBrush,
                        ROP4 rop4) {
  if (!prclTrg) return Fail(ERROR_INVALID_PARAMETER);
  uint8_t fore = static_cast<uint8_t>(rop4 & 0xFF), back = static_cast<uint8_t>((rop4 >> 8) & 0xFF);
  RECT dest = Normalized(*prclTrg);
  RECT src{0, 0, 0, 0};
  if (pptlSrc)
    src = RECT{pptlSrc->x, pptlSrc->y, pptlSrc->x + (dest.right - dest.left), pptlSrc->y + (dest.bottom - dest.top)};
  RECTL target{dest.left, dest.top, dest.right, dest.bottom};
  if (fore == back) return Blit(psoTrg, psoSrc, pco, pxlo, target, pptlSrc ? &src : nullptr, pbo, pptlBrush, fore, COLORONCOLOR, nullptr);
  // A true ROP4: the foreground operation where the mask is 1, the background one elsewhere.
  auto mask = PixelsOf(psoMask);
  if (!mask || mask->bitsPerPixel != 1) return Fail(ERROR_INVALID_PARAMETER);
  POINT m0 = pptlMask ? POINT{pptlMask->x, pptlMask->y} : POINT{0, 0};
  std::vector<gdi::Span> foreSpans, backSpans;
  for (int y = dest.top; y < dest.bottom; ++y) {
    int my = m0.y + (y - dest.top);
    for (int x = dest.left; x < dest.right; ++x) {
      int mx = m0.x + (x - dest.left);
      bool on = mx >= 0 && my >= 0 && mx < mask->width && my < mask->height && gdi::ReadPixel(*mask, mx, my);
      (on ? foreSpans : backSpans).push_back(gdi::Span{y, x, x + 1});
    }
  }
  gdi::Region clip = ClipRegion(pco, RECT{dest.left, dest.top, dest.right, dest.bottom});
  for (int pass = 0; pass < 2; ++pass) {
    gdi::Region part = gdi::Region::FromSpans(pass == 0 ? foreSpans : backSpans).Combine(clip, RGN_AND);
    if (part.IsEmpty()) continue;
    CLIPOBJ *co = winplat::ddi::CreateRegionClip(part);
    BOOL ok = Blit(psoTrg, psoSrc, co, pxlo, target, pptlSrc ? &src : nullptr, pbo, pptlBrush, pass == 0 ? fore : back,
                   COLORONCOLOR, nullptr);
    EngDeleteClip(co);
    if (!ok) return FALSE;
  }
  return TRUE;
}

BOOL APIENTRY EngCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                          POINTL *pptlSrc) {
  if (!prclDest || !pptlSrc) return Fail(ERROR_INVALID_PARAMETER);
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL APIENTRY EngStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                            COLORADJUSTMENT *pca, POINTL *pptlHTOrg, RECTL *prclDest, RECTL *prclSrc,
                            POINTL *pptlMask, ULONG iMode) {
  if (!prclDest || !prclSrc || psoMask) return Fail(ERROR_INVALID_PARAMETER);
  RECT src = Normalized(*prclSrc);
  RECTL dest = *prclDest;
  // A source given right to left or bottom to top mirrors like a mirrored destination.
  if (prclSrc->right < prclSrc->left) std::swap(dest.left, dest.right);
  if (prclSrc->bottom < prclSrc->top) std::swap(dest.top, dest.bottom);
  int mode = (iMode >= BLACKONWHITE && iMode <= HALFTONE) ? static_cast<int>(iMode) : COLORONCOLOR;
  return Blit(psoDest, psoSrc, pco, pxlo, dest, &src, nullptr, nullptr, 0xCC, mode, nullptr);
}

BOOL APIENTRY EngTransparentBlt(SURFOBJ *psoDst, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDst,
                                RECTL *prclSrc, ULONG iTransColor, ULONG ulReserved) {
  if (!prclDst || !prclSrc) return Fail(ERROR_INVALID_PARAMETER);
  auto source = PixelsOf(psoSrc);
  if (!source) return Fail(ERROR_INVALID_PARAMETER);
  COLORREF key = gdi::PixelToColor(*source, iTransColor);
  RECT src = Normalized(*prclSrc);
  return Blit(psoDst, psoSrc, pco, pxlo, *prclDst, &src, nullptr, nullptr, 0xCC, COLORONCOLOR, &key);
}

BOOL APIENTRY EngAlphaBlend(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *prclDest,
                            RECTL *prclSrc, BLENDOBJ *pBlendObj) {
  auto dest = winplat::ddi::PixelsOf(psoDest);
  UseDestinationPalette(dest.get(), pxlo);
  auto source = Translated(winplat::ddi::PixelsOf(psoSrc), dest ? *dest : gdi::Surface{}, pxlo);
  if (!dest || !source || !prclDest || !prclSrc || !pBlendObj) return Fail(ERROR_INVALID_PARAMETER);
  gdi::Region clip = ClipRegion(pco, RECT{0, 0, dest->width, dest->height});
  return gdi::RasterAlphaBlend(*dest, Normalized(*prclDest), *source, Normalized(*prclSrc), pBlendObj->BlendFunction,
                               &clip)
             ? TRUE
             : FALSE;
}

BOOL APIENTRY EngPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg, MIX mix) {
  auto dest = winplat::ddi::PixelsOf(pso);
  if (!dest || !pco) return Fail(ERROR_INVALID_PARAMETER);
  gdi::Region area = ClipRegion(pco, RECT{0, 0, dest->width, dest->height});
  if (area.IsEmpty()) return TRUE;
  RECT b = area.Bounds();
  return Blit(pso, nullptr, pco, nullptr, RECTL{b.left, b.top, b.right, b.bottom}, nullptr, pbo, pptlBrushOrg,
              MixToRop3(mix), COLORONCOLOR, nullptr);
}

// Parallelogram blit: each destination pixel centre inside the parallelogram (upper-left,
// upper-right and lower-left corners in pptfx, 28.4) takes the nearest source pixel.
BOOL APIENTRY EngPlgBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMsk, CLIPOBJ *pco, XLATEOBJ *pxlo,
                        COLORADJUSTMENT *pca, POINTL *pptlBrushOrg, POINTFIX *pptfx, RECTL *prcl, POINTL *pptl,
                        ULONG iMode) {
  auto dest = winplat::ddi::PixelsOf(psoTrg);
  UseDestinationPalette(dest.get(), pxlo);
  auto source = dest ? Translated(winplat::ddi::PixelsOf(psoSrc), *dest, pxlo) : nullptr;
  if (!dest || !source || !pptfx || !prcl) return Fail(ERROR_INVALID_PARAMETER);
  RECT src = Normalized(*prcl);
  int sw = src.right - src.left, sh = src.bottom - src.top;
  if (sw <= 0 || sh <= 0) return TRUE;
  double ax = pptfx[0].x / 16.0, ay = pptfx[0].y / 16.0;
  double ux = pptfx[1].x / 16.0 - ax, uy = pptfx[1].y / 16.0 - ay;
  double vx = pptfx[2].x / 16.0 - ax, vy = pptfx[2].y / 16.0 - ay;
  double det = ux * vy - uy * vx;
  if (std::fabs(det) < 1e-9) return TRUE;
  double xs[4] = {ax, ax + ux, ax + vx, ax + ux + vx}, ys[4] = {ay, ay + uy, ay + vy, ay + uy + vy};
  RECT box{static_cast<LONG>(std::floor(*std::min_element(xs, xs + 4))),
           static_cast<LONG>(std::floor(*std::min_element(ys, ys + 4))),
           static_cast<LONG>(std::ceil(*std::max_element(xs, xs + 4))),
           static_cast<LONG>(std::ceil(*std::max_element(ys, ys + 4)))};
  box = RECT{std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0), std::min<LONG>(box.right, dest->width),
             std::min<LONG>(box.bottom, dest->height)};
  if (box.left >= box.right || box.top >= box.bottom) return TRUE;
  gdi::Region clip = ClipRegion(pco, box);
  for (const RECT &r : clip.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        double px = x + 0.5 - ax, py = y + 0.5 - ay;
        double u = (px * vy - py * vx) / det, v = (ux * py - uy * px) / det;
        if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
        int sx = src.left + std::min(sw - 1, static_cast<int>(u * sw));
        int sy = src.top + std::min(sh - 1, static_cast<int>(v * sh));
        if (sx < 0 || sy < 0 || sx >= source->width || sy >= source->height) continue;
        COLORREF c = gdi::PixelToColor(*source, gdi::ReadPixel(*source, sx, sy));
        gdi::WritePixel(*dest, x, y, gdi::ColorToPixel(*dest, c));
      }
  return TRUE;
}

BOOL APIENTRY EngEraseSurface(SURFOBJ *pso, RECTL *prcl, ULONG iColor) {
  if (!prcl) return Fail(ERROR_INVALID_PARAMETER);
  BRUSHOBJ solid{iColor, nullptr, 0};
  return EngBitBlt(pso, nullptr, nullptr, nullptr, nullptr, prcl, nullptr, nullptr, &solid, nullptr, 0xF0F0);
}
