// The driver's device state record, one per printer device context, and its guards.
#pragma once

#include <winddi.h>

#include "drvdevmode.h"
#include "page_pipeline.h"

constexpr DWORD kPdevStartGuard = 0x73745044;  // "DPts"
constexpr DWORD kPdevEndGuard = 0x656E5044;    // "DPne"

struct PDEV {
  DWORD startGuard = kPdevStartGuard;
  DWORD sizeGuard = sizeof(PDEV);
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  HPALETTE palette = nullptr;
  HDEV engineDevice = nullptr;
  HBITMAP engineBitmap = nullptr;
  HSURF deviceSurface = nullptr;
  SURFOBJ *lockedBitmap = nullptr;
  SURFOBJ *currentSurface = nullptr;
  ULONG ditherCell[2] = {8, 8};
  BYTE bandIndex = 0;
  DWORD aborted = 0;
  PageJob job;
  DRVDEVMODE devmodeCopy = {};
  DWORD endGuard = kPdevEndGuard;
};

BOOL IsValidPdev(const PDEV *pdev);
// The PDEV behind a surface; NULL with ERROR_INVALID_HANDLE, or NULL once the job is cancelled.
PDEV *PdevFromSurface(SURFOBJ *pso);
// The PDEV by its guards alone, for the clean-up of a cancelled job.
PDEV *PdevFromSurfaceForCleanup(SURFOBJ *pso);

// How blocks reach the spooler's printer handle.
ZjPrinter SpoolerPrinter(HANDLE printer);
// The printer's default DEVMODE from the spooler, in a full-size buffer; FALSE when unavailable.
BOOL GetDefaultDevmode(HANDLE printer, DRVDEVMODE *out, BOOL *wasFullSize);
