// DrvDocumentPropertySheets without pages: the DEVMODE a caller asks DocumentProperties for.
#include <cstring>
#include <memory>
#include <new>

#include "devmode.h"
#include "language.h"
#include "winddiui.h"
#include "winspool.h"

using namespace driverui;

namespace {

// Bytes of one of the spooler's level answers, or empty.
std::unique_ptr<BYTE[]> Query(BOOL (*call)(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD), HANDLE printer, DWORD level) {
  DWORD needed = 0;
  call(printer, level, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !call(printer, level, buffer.get(), needed, &needed)) return nullptr;
  return buffer;
}

BOOL DriverInfo(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
}

// The driver's defaults, the printer's stored DEVMODE and then the caller's, merged.
bool BuildDevmode(HANDLE printer, const DEVMODEW *callerIn, DRVDEVMODE *dm) {
  auto driver = Query(DriverInfo, printer, 2);
  if (!driver) return false;
  LPCWSTR driverName = reinterpret_cast<DRIVER_INFO_2W *>(driver.get())->pName;
  SetDriverName(driverName);
  if (!InitDefaultDevmode(dm, driverName)) return false;
  if (auto info = Query(GetPrinterW, printer, 2)) {
    const DEVMODEW *stored = reinterpret_cast<PRINTER_INFO_2W *>(info.get())->pDevMode;
    if (stored) MergeDevmode(dm, stored);
  }
  MergeDevmode(dm, callerIn);
  return true;
}

LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER *header) {
  if (!header) return 0;
  DWORD capacity = header->cbOut;
  header->cbOut = kDevmodeSize;
  if (header->fMode == 0 || !header->pdmOut) return kDevmodeSize;
  auto dm = std::make_unique<DRVDEVMODE>();
  if (!BuildDevmode(header->hPrinter, header->pdmIn, dm.get())) return -1;
  if (header->fMode & (DM_UPDATE | DM_COPY)) {
    if (!CopyDevmodeOut(dm.get(), header->pdmIn, header->pdmOut, capacity)) return -1;
  }
  return 1;
}

}  // namespace

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!pPSUIInfo) return DocumentPropertiesNoUI(reinterpret_cast<DOCUMENTPROPERTYHEADER *>(lParam));
  // The pages come with the property-sheet host.
  return -1;
}
