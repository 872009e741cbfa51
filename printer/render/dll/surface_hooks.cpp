// The page surface and the drawing hooks, which draw through the engine on the locked page bitmap.
#include <winddi.h>

#include <cstdlib>
#include <cstring>

#include "pdev.h"

namespace {

constexpr FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                         HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_TRANSPARENTBLT |
                         HOOK_ALPHABLEND | HOOK_GRADIENTFILL;
static_assert(kHooks == 0x385FF);

// The engine bitmap every punted call draws on, or NULL when the hook must fail.
SURFOBJ *Target(SURFOBJ *pso) {
  PDEV *pdev = PdevFromSurface(pso);
  return pdev ? pdev->lockedBitmap : nullptr;
}

SURFOBJ *Source(SURFOBJ *pso) {
  // A device surface of ours as source stands for its page bitmap.
  if (pso && pso->dhpdev && pso->iType != STYPE_BITMAP) {
    PDEV *pdev = PdevFromSurface(pso);
    return pdev ? pdev->lockedBitmap : nullptr;
  }
  return pso;
}

}  // namespace

extern "C" DECLSPEC_EXPORT HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  PDEV *pdev = reinterpret_cast<PDEV *>(dhpdev);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!AllocatePageBuffers(&pdev->job)) return nullptr;
  SIZEL size = {pdev->job.s.surfaceWidth, pdev->job.s.surfaceHeight};
  pdev->engineBitmap = EngCreateBitmap(size, size.cx, BMF_8BPP, BMF_TOPDOWN, pdev->job.pageBitmap);
  pdev->lockedBitmap = pdev->engineBitmap ? EngLockSurface(reinterpret_cast<HSURF>(pdev->engineBitmap)) : nullptr;
  pdev->deviceSurface = pdev->lockedBitmap ? EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_8BPP) : nullptr;
  if (!pdev->deviceSurface || !EngAssociateSurface(pdev->deviceSurface, pdev->engineDevice, kHooks) ||
      (pdev->job.s.banding && !EngMarkBandingSurface(pdev->deviceSurface))) {
    DrvDisableSurface(dhpdev);
    return nullptr;
  }
  return pdev->deviceSurface;
}

extern "C" DECLSPEC_EXPORT VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  PDEV *pdev = reinterpret_cast<PDEV *>(dhpdev);
  if (!IsValidPdev(pdev)) return;
  if (pdev->deviceSurface) EngDeleteSurface(pdev->deviceSurface);
  if (pdev->lockedBitmap) EngUnlockSurface(pdev->lockedBitmap);
  if (pdev->engineBitmap) EngDeleteSurface(reinterpret_cast<HSURF>(pdev->engineBitmap));
  pdev->deviceSurface = nullptr;
  pdev->lockedBitmap = nullptr;
  pdev->engineBitmap = nullptr;
  // Each buffer is freed once: the pointers are cleared for DrvDisablePDEV.
  FreePageBuffers(&pdev->job);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvLineTo(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, LONG x1, LONG y1, LONG x2,
                                                   LONG y2, RECTL *prclBounds, MIX mix) {
  SURFOBJ *t = Target(pso);
  return t && EngLineTo(t, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvStrokePath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo,
                                                       BRUSHOBJ *pbo, POINTL *pptlBrushOrg, LINEATTRS *plineattrs,
                                                       MIX mix) {
  SURFOBJ *t = Target(pso);
  if (!t) return FALSE;
  // A rectangular clip that ends exactly at the path's right or bottom edge is widened by a pixel.
  if (pco && ppo && pco->iDComplexity == DC_RECT) {
    RECTFX fx;
    PATHOBJ_vGetBounds(ppo, &fx);
    CLIPOBJ *wide = EngCreateClip();
    if (wide) {
      *wide = *pco;
      if (pco->rclBounds.right == (fx.xRight + 15) >> 4) ++wide->rclBounds.right;
      if (pco->rclBounds.bottom == (fx.yBottom + 15) >> 4) ++wide->rclBounds.bottom;
      BOOL ok = EngStrokePath(t, ppo, wide, pxo, pbo, pptlBrushOrg, plineattrs, mix);
      EngDeleteClip(wide);
      return ok;
    }
  }
  return EngStrokePath(t, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo,
                                                              BRUSHOBJ *pboStroke, LINEATTRS *plineattrs,
                                                              BRUSHOBJ *pboFill, POINTL *pptlBrushOrg, MIX mixFill,
                                                              FLONG flOptions) {
  SURFOBJ *t = Target(pso);
  return t && EngStrokeAndFillPath(t, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvFillPath(SURFOBJ *pso, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo,
                                                     POINTL *pptlBrushOrg, MIX mix, FLONG flOptions) {
  SURFOBJ *t = Target(pso);
  return t && EngFillPath(t, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvBitBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                                   XLATEOBJ *pxlo, RECTL *prclTrg, POINTL *pptlSrc, POINTL *pptlMask,
                                                   BRUSHOBJ *pbo, POINTL *pptlBrush, ROP4 rop4) {
  SURFOBJ *t = Target(psoTrg);
  return t && EngBitBlt(t, Source(psoSrc), psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvStretchBlt(SURFOBJ *psoDest, SURFOBJ *psoSrc, SURFOBJ *psoMask, CLIPOBJ *pco,
                                                       XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlHTOrg,
                                                       RECTL *prclDest, RECTL *prclSrc, POINTL *pptlMask, ULONG iMode) {
  SURFOBJ *t = Target(psoDest);
  return t && EngStretchBlt(t, Source(psoSrc), psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvCopyBits(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                                     RECTL *prclDest, POINTL *pptlSrc) {
  // A destination without driver data is not ours: it is passed through as it is.
  SURFOBJ *dest = psoDest && psoDest->dhpdev ? Target(psoDest) : psoDest;
  if (!dest) return FALSE;
  return EngCopyBits(dest, Source(psoSrc), pco, pxlo, prclDest, pptlSrc);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvPlgBlt(SURFOBJ *psoTrg, SURFOBJ *psoSrc, SURFOBJ *psoMsk, CLIPOBJ *pco,
                                                   XLATEOBJ *pxlo, COLORADJUSTMENT *pca, POINTL *pptlBrushOrg,
                                                   POINTFIX *pptfx, RECTL *prcl, POINTL *pptl, ULONG iMode) {
  SURFOBJ *t = Target(psoTrg);
  return t && EngPlgBlt(t, Source(psoSrc), psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvAlphaBlend(SURFOBJ *psoDest, SURFOBJ *psoSrc, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                                       RECTL *prclDest, RECTL *prclSrc, BLENDOBJ *pBlendObj) {
  SURFOBJ *t = Target(psoDest);
  return t && EngAlphaBlend(t, Source(psoSrc), pco, pxlo, prclDest, prclSrc, pBlendObj);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvGradientFill(SURFOBJ *psoDest, CLIPOBJ *pco, XLATEOBJ *pxlo,
                                                         TRIVERTEX *pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                                         RECTL *prclExtents, POINTL *pptlDitherOrg, ULONG ulMode) {
  SURFOBJ *t = Target(psoDest);
  return t && EngGradientFill(t, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvTransparentBlt(SURFOBJ *psoDst, SURFOBJ *psoSrc, CLIPOBJ *pco,
                                                           XLATEOBJ *pxlo, RECTL *prclDst, RECTL *prclSrc,
                                                           ULONG iTransColor, ULONG ulReserved) {
  SURFOBJ *t = Target(psoDst);
  return t && EngTransparentBlt(t, Source(psoSrc), pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvPaint(SURFOBJ *pso, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *pptlBrushOrg,
                                                  MIX mix) {
  SURFOBJ *t = Target(pso);
  return t && EngPaint(t, pco, pbo, pptlBrushOrg, mix);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvTextOut(SURFOBJ *pso, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco,
                                                    RECTL *prclExtra, RECTL *prclOpaque, BRUSHOBJ *pboFore,
                                                    BRUSHOBJ *pboOpaque, POINTL *pptlOrg, MIX mix) {
  SURFOBJ *t = Target(pso);
  if (!t) return FALSE;
  if (pfo) pfo->flFontType &= ~(FO_SIM_BOLD | FO_DBCS_FONT);
  return EngTextOut(t, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

extern "C" DECLSPEC_EXPORT ULONG APIENTRY DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG *) { return DCR_HALFTONE; }

extern "C" DECLSPEC_EXPORT ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ *) { return FO_GLYPHBITS; }

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ *pbo, SURFOBJ *psoTarget, SURFOBJ *psoPattern,
                                                         SURFOBJ *psoMask, XLATEOBJ *, ULONG) {
  if (!Target(psoTarget)) return FALSE;
  if (!pbo || !psoPattern || psoMask || psoPattern->sizlBitmap.cx != 8 || psoPattern->sizlBitmap.cy != 8 ||
      !psoPattern->pvScan0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The pattern is kept with its own stride, whatever its format: rows are copied as they are.
  const size_t stride = size_t(std::labs(psoPattern->lDelta));
  const size_t rows = size_t(psoPattern->sizlBitmap.cy);
  struct Header {
    ULONG format;
    ULONG stride;
  };
  BYTE *rb = static_cast<BYTE *>(BRUSHOBJ_pvAllocRbrush(pbo, ULONG(sizeof(Header) + stride * rows)));
  if (!rb) return FALSE;
  Header h = {psoPattern->iBitmapFormat, ULONG(stride)};
  std::memcpy(rb, &h, sizeof(h));
  const BYTE *row = static_cast<const BYTE *>(psoPattern->pvScan0);
  for (size_t y = 0; y < rows; ++y, row += psoPattern->lDelta) std::memcpy(rb + sizeof(h) + y * stride, row, stride);
  return TRUE;
}

extern "C" DECLSPEC_EXPORT ULONG APIENTRY DrvEscape(SURFOBJ *pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev) return 0;
  switch (iEsc) {
    case QUERYESCSUPPORT: {
      if (!pvIn || cjIn < sizeof(DWORD)) return 0;
      DWORD which;
      std::memcpy(&which, pvIn, sizeof(which));
      return which == SETCOPYCOUNT || which == PASSTHROUGH;
    }
    case SETCOPYCOUNT:
      return 0;
    case PASSTHROUGH: {
      if (!pvIn || cjIn <= 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      const BYTE *in = static_cast<const BYTE *>(pvIn);
      const ULONG count = ULONG(in[0]) | ULONG(in[1]) << 8;
      if (count > cjIn - 2) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
      }
      DWORD written = 0;
      if (!WriteSpool(pdev->job.out, in + 2, count, &written)) return 0;
      return written;
    }
    default:
      SetLastError(ERROR_INVALID_FUNCTION);
      return 0;
  }
}
