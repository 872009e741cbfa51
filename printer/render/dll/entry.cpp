// DLL entry, the exported driver entries and the hook table.
#include <winddi.h>

#include "pdev.h"

namespace {

HINSTANCE g_hModule = nullptr;
CRITICAL_SECTION g_locks[3];
bool g_locksMade = false;

#define HOOK(index, fn) {index, reinterpret_cast<PFN>(fn)}
const DRVFN kHooks[] = {
    HOOK(INDEX_DrvDisableDriver, DrvDisableDriver),   HOOK(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    HOOK(INDEX_DrvResetPDEV, DrvResetPDEV),           HOOK(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    HOOK(INDEX_DrvDisablePDEV, DrvDisablePDEV),       HOOK(INDEX_DrvEnableSurface, DrvEnableSurface),
    HOOK(INDEX_DrvDisableSurface, DrvDisableSurface), HOOK(INDEX_DrvLineTo, DrvLineTo),
    HOOK(INDEX_DrvStrokePath, DrvStrokePath),         HOOK(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    HOOK(INDEX_DrvFillPath, DrvFillPath),             HOOK(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    HOOK(INDEX_DrvDitherColor, DrvDitherColor),       HOOK(INDEX_DrvBitBlt, DrvBitBlt),
    HOOK(INDEX_DrvStretchBlt, DrvStretchBlt),         HOOK(INDEX_DrvCopyBits, DrvCopyBits),
    HOOK(INDEX_DrvPlgBlt, DrvPlgBlt),                 HOOK(INDEX_DrvAlphaBlend, DrvAlphaBlend),
    HOOK(INDEX_DrvGradientFill, DrvGradientFill),     HOOK(INDEX_DrvTransparentBlt, DrvTransparentBlt),
    HOOK(INDEX_DrvPaint, DrvPaint),                   HOOK(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    HOOK(INDEX_DrvTextOut, DrvTextOut),               HOOK(INDEX_DrvSendPage, DrvSendPage),
    HOOK(INDEX_DrvStartPage, DrvStartPage),           HOOK(INDEX_DrvStartDoc, DrvStartDoc),
    HOOK(INDEX_DrvEndDoc, DrvEndDoc),                 HOOK(INDEX_DrvStartBanding, DrvStartBanding),
    HOOK(INDEX_DrvNextBand, DrvNextBand),             HOOK(INDEX_DrvQueryPerBandInfo, DrvQueryPerBandInfo),
    HOOK(INDEX_DrvEscape, DrvEscape),
};
#undef HOOK
static_assert(sizeof(kHooks) / sizeof(kHooks[0]) == 31);

}  // namespace

extern "C" DECLSPEC_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_hModule = module;
  return TRUE;
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA *pded) {
  // The checks come first so that a refused call leaves nothing behind.
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!g_locksMade) {
    for (int i = 0; i < 3; ++i)
      if (!InitializeCriticalSectionAndSpinCount(&g_locks[i], 0x80000400)) {
        while (i-- > 0) DeleteCriticalSection(&g_locks[i]);
        return FALSE;
      }
    g_locksMade = true;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  pded->c = sizeof(kHooks) / sizeof(kHooks[0]);
  pded->pdrvfn = const_cast<DRVFN *>(kHooks);
  return TRUE;
}

extern "C" DECLSPEC_EXPORT VOID APIENTRY DrvDisableDriver(void) {
  if (!g_locksMade) return;
  for (auto &cs : g_locks) DeleteCriticalSection(&cs);
  g_locksMade = false;
}

extern "C" DECLSPEC_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                                            PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD *>(pBuffer) = TRUE;
  return TRUE;
}
