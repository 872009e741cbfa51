// Document, page and band hooks.
#include <winddi.h>

#include "pdev.h"

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvStartDoc(SURFOBJ *pso, LPWSTR, DWORD dwJobId) {
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  if (dwJobId) pdev->jobId = dwJobId;
  return TRUE;
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvStartPage(SURFOBJ *pso) {
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  // A header that could not be written is tried again at the next page.
  if (!(pdev->job.jobFlags & kJobHeaderWritten) && StartJobWorker(&pdev->job))
    pdev->job.jobFlags |= kJobHeaderWritten;
  return (pdev->job.jobFlags & kJobHeaderWritten) != 0;
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvSendPage(SURFOBJ *pso) {
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  BOOL ended = EndPageWorker(&pdev->job);
  BOOL sent = SendPageWorker(&pdev->job);
  return ended && sent;
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvEndDoc(SURFOBJ *pso, FLONG) {
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev) {
    // A cancelled job sends nothing more, but its temporary files go now.
    if (PDEV *guarded = PdevFromSurfaceForCleanup(pso)) {
      DiscardJobFiles(&guarded->job);
      guarded->job.jobFlags = 0;
    }
    return FALSE;
  }
  BOOL ok = EndJobWorker(&pdev->job);
  pdev->job.jobFlags &= ~kJobHeaderWritten;
  return ok;
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvStartBanding(SURFOBJ *pso, POINTL *pptl) {
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev || !pptl) return FALSE;
  pptl->x = pptl->y = 0;
  pdev->bandIndex = 0;
  pdev->job.bandOrigin = *pptl;
  return DrvStartPage(pso);
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvNextBand(SURFOBJ *pso, POINTL *pptl) {
  if (!pptl || !DrvSendPage(pso)) return FALSE;
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev) return FALSE;
  NextBandOrigin(pdev->job.s, &pdev->bandIndex, pptl);
  pdev->job.bandOrigin = *pptl;
  return TRUE;
}

extern "C" DECLSPEC_EXPORT ULONG APIENTRY DrvQueryPerBandInfo(SURFOBJ *pso, PERBANDINFO *pbi) {
  PDEV *pdev = PdevFromSurface(pso);
  if (!pdev || !pbi) return FALSE;
  pbi->bRepeatThisBand = FALSE;
  pbi->szlBand.cx = pdev->job.s.surfaceWidth;
  pbi->szlBand.cy = pdev->job.s.surfaceHeight;
  pbi->ulHorzRes = ULONG(pdev->job.s.printableWidth);
  pbi->ulVertRes = ULONG(pdev->job.s.printableHeight);
  return TRUE;
}
