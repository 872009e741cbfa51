// The spooler calls of the DLL: writing to the printer handle and the printer's default DEVMODE.
#include <winspool.h>

#include <cstring>
#include <vector>

#include "pdev.h"

namespace {

BOOL WINAPI WriteToPrinter(HANDLE printer, LPVOID data, DWORD length, LPDWORD written) {
  return WritePrinter(printer, data, length, written);
}

VOID WINAPI SleepFor(DWORD ms) { Sleep(ms); }

}  // namespace

ZjPrinter SpoolerPrinter(HANDLE printer) { return ZjPrinter{printer, WriteToPrinter, SleepFor}; }

BOOL GetDefaultDevmode(HANDLE printer, DRVDEVMODE *out, BOOL *wasFullSize) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return FALSE;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return FALSE;
  LPWSTR name = reinterpret_cast<PRINTER_INFO_2W *>(info.data())->pPrinterName;
  LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size < LONG(offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD))) return FALSE;
  std::vector<BYTE> dm(size_t(size) + sizeof(DRVDEVMODE), 0);
  if (DocumentPropertiesW(nullptr, printer, name, reinterpret_cast<DEVMODEW *>(dm.data()), nullptr, DM_OUT_BUFFER) != IDOK)
    return FALSE;
  const DEVMODEW *d = reinterpret_cast<const DEVMODEW *>(dm.data());
  // Only what the spooler wrote counts; the rest takes the driver's defaults.
  if (DWORD(d->dmSize) + d->dmDriverExtra > DWORD(size)) return FALSE;
  EffectiveDevmode(d, out);
  *wasFullSize = HasPrivateBlock(d);
  return TRUE;
}
