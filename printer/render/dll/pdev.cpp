// Enabling, resetting and disabling the PDEV, its DEVINFO and the guarded lookup every hook does.
#include "pdev.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gdiinfo.h"

namespace {

BOOL InitPdevFromDevmode(PDEV *pdev, DEVMODEW *handed) {
  DRVDEVMODE effective;
  BOOL keepCopy = FALSE;
  if (handed) {
    ValidateDevmodePriv(handed);
    EffectiveDevmode(handed, &effective);
    keepCopy = HasPrivateBlock(handed);
  } else {
    // The spooler's default is validated like a handed one.
    DRVDEVMODE fallback;
    if (!GetDefaultDevmode(pdev->printer, &fallback, &keepCopy)) return FALSE;
    EffectiveDevmode(&fallback.dmPublic, &effective);
  }
  if (!InitSettingsFromDevmode(effective, &pdev->job.s)) return FALSE;
  pdev->job.s.haveDevmodeCopy = keepCopy;
  if (keepCopy) pdev->devmodeCopy = effective;
  pdev->job.devmodePaperSize = effective.dmPublic.dmPaperSize;
  pdev->job.out = SpoolerPrinter(pdev->printer);
  pdev->job.printer = pdev->printer;
  pdev->job.devmode = keepCopy ? &pdev->devmodeCopy.dmPublic : nullptr;
  pdev->job.jobFlags = 0;
  return TRUE;
}

BOOL FillDevInfo(PDEV *pdev, ULONG size, DEVINFO *out) {
  DEVINFO d;
  std::memset(&d, 0, sizeof(d));
  d.flGraphicsCaps = 0xF0008410;
  d.iDitherFormat = BMF_8BPP;
  d.cxDither = USHORT(pdev->ditherCell[0]);
  d.cyDither = USHORT(pdev->ditherCell[1]);
  ULONG grays[256];
  for (ULONG i = 0; i < 256; ++i) grays[i] = 0x010101 * i;
  if (pdev->palette) EngDeletePalette(pdev->palette);
  pdev->palette = EngCreatePalette(PAL_INDEXED, 256, grays, 0, 0, 0);
  if (!pdev->palette) return FALSE;
  d.hpalDefault = pdev->palette;
  if (out) std::memcpy(out, &d, std::min<size_t>(size, sizeof(d)));
  return TRUE;
}

}  // namespace

BOOL IsValidPdev(const PDEV *pdev) {
  return pdev && pdev->startGuard == kPdevStartGuard && pdev->endGuard == kPdevEndGuard;
}

PDEV *PdevFromSurfaceForCleanup(SURFOBJ *pso) {
  PDEV *pdev = pso ? reinterpret_cast<PDEV *>(pso->dhpdev) : nullptr;
  if (!IsValidPdev(pdev) || pdev->sizeGuard != sizeof(PDEV)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return pdev;
}

PDEV *PdevFromSurface(SURFOBJ *pso) {
  PDEV *pdev = PdevFromSurfaceForCleanup(pso);
  if (!pdev) return nullptr;
  pdev->currentSurface = pso;
  if (pdev->aborted || EngCheckAbort(pso)) {
    pdev->aborted = 1;
    return nullptr;
  }
  return pdev;
}

extern "C" DECLSPEC_EXPORT DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW *pdm, LPWSTR, ULONG cPat, HSURF *phsurfPatterns,
                                                         ULONG cjCaps, ULONG *pdevcaps, ULONG cjDevInfo,
                                                         DEVINFO *pdi, HDEV, LPWSTR, HANDLE hDriver) {
  PDEV *pdev = new (std::nothrow) PDEV;
  if (!pdev) return nullptr;
  pdev->printer = hDriver;
  if (!InitPdevFromDevmode(pdev, pdm) ||
      !FillGdiInfo(pdev->job.s, cjCaps, reinterpret_cast<GDIINFO *>(pdevcaps)) ||
      !FillDevInfo(pdev, cjDevInfo, pdi)) {
    if (pdev->palette) EngDeletePalette(pdev->palette);
    delete pdev;
    return nullptr;
  }
  if (phsurfPatterns) std::fill(phsurfPatterns, phsurfPatterns + cPat, HSURF(nullptr));
  return reinterpret_cast<DHPDEV>(pdev);
}

extern "C" DECLSPEC_EXPORT VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  PDEV *pdev = reinterpret_cast<PDEV *>(dhpdev);
  if (IsValidPdev(pdev)) pdev->engineDevice = hdev;
}

extern "C" DECLSPEC_EXPORT VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
  PDEV *pdev = reinterpret_cast<PDEV *>(dhpdev);
  if (!IsValidPdev(pdev)) return;
  // A job GDI cancelled still has its temporary files: they go with the PDEV.
  DiscardJobFiles(&pdev->job);
  if (pdev->palette) EngDeletePalette(pdev->palette);
  FreePageBuffers(&pdev->job);
  pdev->startGuard = pdev->endGuard = 0;
  delete pdev;
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  PDEV *oldp = reinterpret_cast<PDEV *>(dhpdevOld), *newp = reinterpret_cast<PDEV *>(dhpdevNew);
  if (!IsValidPdev(oldp) || !IsValidPdev(newp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  newp->jobId = oldp->jobId;
  if (!(oldp->job.jobFlags & kJobHeaderWritten)) return TRUE;
  PageJob &o = oldp->job, &n = newp->job;
  const SpoolPolicy op = PolicyOf(o.s), np = PolicyOf(n.s);
  const bool spoolingChanged = (op.collate != np.collate || op.reverse != np.reverse) && SpoolingCondition(op);
  // The pending N-up sheet goes out on the old terms when the sheet or its order changes.
  if (IsNup(o.s) &&
      (o.s.paperId != n.s.paperId || o.s.pagesPerSheet != n.s.pagesPerSheet || o.s.pageOrder != n.s.pageOrder ||
       spoolingChanged) &&
      !FlushPage(&o, 3))
    return FALSE;
  n.nup = o.nup;
  o.nup.file = INVALID_HANDLE_VALUE;
  o.nup.path[0] = 0;
  ResetNupCollection(&o);
  if (n.sheet != n.pageBitmap) {
    n.sheetWidth = o.sheetWidth;
    n.sheetHeight = o.sheetHeight;
  }
  if (spoolingChanged && o.spool && o.spool->sizes[0] != 0 &&
      !ReplayJob(o.spool.get(), op, o.out, &o.headerSentToPrinter))
    return FALSE;
  n.spool = std::move(o.spool);
  if (!n.spool && SpoolingCondition(np)) {
    n.spool.reset(new (std::nothrow) SpoolFiles);
    if (n.spool && !CreateSpoolFiles(n.spool.get())) DeleteSpoolFiles(n.spool.get());
  }
  if (IsNup(n.s) && n.nup.file == INVALID_HANDLE_VALUE) (void)CreateNupSpoolFile(&n);
  n.emittedPages = o.emittedPages;
  n.finishedPages = o.finishedPages;
  n.jobFlags = o.jobFlags;
  // The header went out once; the new PDEV never sends it again.
  n.headerSentToPrinter = o.headerSentToPrinter;
  o.jobFlags = 0;
  return TRUE;
}
