// What the manager's modules "TWAIN_32.DLL" and "TWAINDSM.dll" call: the one manager of the process.
#pragma once

#include "twain.h"

namespace twaindsm {

TW_UINT16 ManagerEntry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                       TW_MEMREF pData);

}  // namespace twaindsm
