// What a printer's user-interface module tells the XPS document converter about its pages.
#pragma once

#include "windef.h"
#include "wingdi.h"
#include "winspool.h"

WINBASEAPI HRESULT WINAPI MxdcGetPDEVAdjustment(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW *pDevMode, ULONG cbIn,
                                                const VOID *pvIn, ULONG cbPrintPropertiesCollection,
                                                PrintPropertiesCollection *pPrintPropertiesCollection);
typedef HRESULT(WINAPI *PFN_MxdcGetPDEVAdjustment)(HANDLE, ULONG, const DEVMODEW *, ULONG, const VOID *, ULONG,
                                                   PrintPropertiesCollection *);
