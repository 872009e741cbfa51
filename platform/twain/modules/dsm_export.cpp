// DSM_Entry of the manager's modules "TWAIN_32.DLL" and "TWAINDSM.dll", which reach the one
// manager of the process.
#include "dsm.h"
#include "twain.h"

TW_UINT16 PASCAL DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                           TW_MEMREF pData) {
  return twaindsm::ManagerEntry(pOrigin, pDest, DG, DAT, MSG, pData);
}
