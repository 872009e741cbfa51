// Spooler events: the default DEVMODE stored at printer set-up, the manual-duplex prompt started
// with a duplex job, driver events and the spooler's may-this-job-print question.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "devmode.h"
#include "language.h"
#include "printer_data.h"
#include "shellapi.h"
#include "winddiui.h"
#include "winspool.h"

using namespace driverui;

namespace {

constexpr const char16_t *kPromptProgram = u"TQ4K90Flipwait.exe";
constexpr UINT kStringCannotPrint = 207;

std::vector<BYTE> JobInfo(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed, 0);
  if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// The printer's default DEVMODE (and the copy in the printer's data) becomes the driver's defaults merged with the current one.
void StoreDefaultDevmode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return;
  std::vector<BYTE> driver(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, driver.data(), needed, &needed)) return;
  LPCWSTR driverName = reinterpret_cast<DRIVER_INFO_2W *>(driver.data())->pName;
  SetDriverName(driverName);
  auto dm = std::make_unique<DRVDEVMODE>();
  if (!InitDefaultDevmode(dm.get(), driverName)) return;
  needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_8W)) return;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 8, info.data(), needed, &needed)) return;
  auto *pi8 = reinterpret_cast<PRINTER_INFO_8W *>(info.data());
  if (pi8->pDevMode) MergeDevmode(dm.get(), pi8->pDevMode);
  SetPrinterDataItem(printer, dm.get(), kDevmodeSize, kItemDefaultDevmode);
  pi8->pDevMode = &dm->dmPublic;
  SetPrinterW(printer, 8, info.data(), 0);
}

}  // namespace

namespace driverui {

// Starts the manual-duplex prompt from the driver folder with the driver name as its command line.
void LaunchFlipwait(LPCWSTR driverName) {
  WCHAR dir[MAX_PATH + 32] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE *>(dir), MAX_PATH * sizeof(WCHAR),
                                  &needed))
    return;
  dir[MAX_PATH - 1] = 0;
  std::u16string path(dir);
  path += u"\\3\\";
  path += kPromptProgram;
  ShellExecuteW(nullptr, nullptr, path.c_str(), driverName, nullptr, SW_SHOWNORMAL);
}

}  // namespace driverui

BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam) {
  switch (DriverEvent) {
    case PRINTER_EVENT_INITIALIZE: {
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
      HANDLE printer = nullptr;
      if (!OpenPrinterW(pPrinterName, &printer, &defaults)) return FALSE;
      StoreDefaultDevmode(printer);
      ClosePrinter(printer);
      return TRUE;
    }
    default:
      return TRUE;
  }
}

BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) { return FALSE; }

int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  switch (iEsc) {
    case DOCUMENTEVENT_STARTDOCPOST: {
      if (!pvIn || cbIn < sizeof(DWORD)) return DOCUMENTEVENT_SUCCESS;
      DWORD jobId;
      memcpy(&jobId, pvIn, sizeof jobId);
      std::vector<BYTE> info = JobInfo(hPrinter, jobId);
      if (info.empty()) return DOCUMENTEVENT_SUCCESS;
      const auto *job = reinterpret_cast<JOB_INFO_2W *>(info.data());
      const DEVMODEW *dm = job->pDevMode;
      if (dm && DWORD(dm->dmSize) + dm->dmDriverExtra >= kDevmodeSize && dm->dmDuplex != DMDUP_SIMPLEX &&
          job->pDriverName)
        LaunchFlipwait(job->pDriverName);
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_STARTDOCPRE:
    case DOCUMENTEVENT_STARTPAGE:
    case DOCUMENTEVENT_DELETEDC:
    case DOCUMENTEVENT_ENDDOCPOST:
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}

BOOL WINAPI DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
  const auto *info = reinterpret_cast<DRIVER_UPGRADE_INFO_1 *>(pDriverUpgradeInfo);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (Level != 1 || !info || !info->pPrinterName || !OpenPrinterW(info->pPrinterName, &printer, &defaults)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL ok = UpgradePrinterData(printer);
  ClosePrinter(printer);
  return ok;
}

BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  if (!info || info->Level == 0) return FALSE;
  if (!info->pDevMode) return TRUE;
  std::unique_ptr<DRVDEVMODE> dm(new (std::nothrow) DRVDEVMODE);
  if (!dm) return TRUE;
  WCHAR name[CCHDEVICENAME];
  memcpy(name, info->pDevMode->dmDeviceName, sizeof name);
  name[CCHDEVICENAME - 1] = 0;
  if (InitDefaultDevmode(dm.get(), name) && MergeDevmode(dm.get(), info->pDevMode)) return TRUE;
  WCHAR text[256];
  LoadLanguageString(kStringCannotPrint, text, 256);
  DWORD len = static_cast<DWORD>(std::char_traits<char16_t>::length(text));
  info->cchNeeded = len + 1;
  if (info->pszErrorStr && info->cchErrorStr > 0) {
    DWORD n = std::min(len, info->cchErrorStr - 1);
    memcpy(info->pszErrorStr, text, n * sizeof(WCHAR));
    info->pszErrorStr[n] = 0;
  }
  return FALSE;
}
