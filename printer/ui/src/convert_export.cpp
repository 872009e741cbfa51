// The DEVMODE conversion export of the driver's user-interface module.
#include <cstring>
#include <new>

#include "devmode.h"
#include "language.h"
#include "winddiui.h"
#include "winspool.h"

using namespace driverui;

namespace {

constexpr LONG kConvert351Size = 192 + 112;

// CDM_DRIVER_DEFAULT: the default DEVMODE named after the printer's driver.
BOOL DriverDefault(LPWSTR printerName, DRVDEVMODE *out) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, nullptr)) return FALSE;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  BOOL ok = FALSE;
  if (needed >= sizeof(DRIVER_INFO_2W)) {
    auto *buffer = new (std::nothrow) BYTE[needed];
    if (buffer && GetPrinterDriverW(printer, nullptr, 2, buffer, needed, &needed)) {
      LPCWSTR driverName = reinterpret_cast<DRIVER_INFO_2W *>(buffer)->pName;
      SetDriverName(driverName);
      ok = InitDefaultDevmode(out, driverName);
    }
    delete[] buffer;
  }
  DWORD error = GetLastError();
  ClosePrinter(printer);
  if (!ok) SetLastError(error ? error : ERROR_INVALID_PRINTER_NAME);
  return ok;
}

}  // namespace

BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                              DWORD fMode) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (fMode) {
    case CDM_CONVERT: {
      // The count is the output's real capacity, whatever shape its header asks for.
      if (!pdmOut || !pdmIn || *pcbNeeded <= 0 ||
          ConvertDevmode(pdmOut, static_cast<DWORD>(*pcbNeeded), pdmIn) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      *pcbNeeded = pdmOut->dmSize + pdmOut->dmDriverExtra;
      return TRUE;
    }
    case CDM_CONVERT351: {
      if (!pdmOut || *pcbNeeded < kConvert351Size) {
        *pcbNeeded = kConvert351Size;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      pdmOut->dmSpecVersion = 0x320;
      pdmOut->dmSize = 192;
      pdmOut->dmDriverVersion = 0x350;
      pdmOut->dmDriverExtra = 112;
      if (!pdmIn || ConvertDevmode(pdmOut, kConvert351Size, pdmIn) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      *pcbNeeded = kConvert351Size;
      return TRUE;
    }
    case CDM_DRIVER_DEFAULT: {
      if (!pdmOut || *pcbNeeded < static_cast<LONG>(kDevmodeSize)) {
        *pcbNeeded = kDevmodeSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      *pcbNeeded = kDevmodeSize;
      return DriverDefault(pPrinterName, reinterpret_cast<DRVDEVMODE *>(pdmOut));
    }
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
  }
}
