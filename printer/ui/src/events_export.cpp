// Spooler events: the default DEVMODE stored at printer set-up and cache refresh, USB devices
// marked for reinstallation when a printer goes, the manual-duplex prompt started with a duplex
// job, driver events, printer-data upgrade and the spooler's may-this-job-print question.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "devmode.h"
#include "language.h"
#include "printer_data.h"
#include "res_format.h"
#include "setupapi.h"
#include "shellapi.h"
#include "ui_context.h"
#include "winddiui.h"
#include "winspool.h"

using namespace driverui;

namespace {

constexpr const char16_t *kPromptProgram = u"TQ4K90Flipwait.exe";
const WCHAR kUsbEnumerator[] = TEXT("USBPRINT\\VastelR7T30_Series9QE1");
constexpr UINT kStringCannotPrint = 207;

std::vector<BYTE> JobInfo(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed, 0);
  if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// The printer's default DEVMODE, and its copy in the printer's data, become the driver's defaults
// merged with the printer's current default. Without a context (no printer information, no
// resource modules) the stored default stays as it was.
void StoreDefaultDevmode(HANDLE printer) {
  UIContext *context = CreateUIContext(printer, nullptr);
  if (!context) return;
  SetPrinterDataItem(printer, &context->devmode, kDevmodeSize, kItemDefaultDevmode);
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  if (needed >= sizeof(PRINTER_INFO_8W)) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(printer, 8, info.data(), needed, &needed)) {
      reinterpret_cast<PRINTER_INFO_8W *>(info.data())->pDevMode = context->pub;
      SetPrinterW(printer, 8, info.data(), 0);
    }
  }
  FreeUIContext(context);
}

// Every device of |enumerator| is installed again when it next appears: the printer it served
// is gone. FALSE when there is no device or one could not be marked.
BOOL MarkDevicesForReinstall(LPCWSTR enumerator) {
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, enumerator, nullptr, DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = FALSE;
  SP_DEVINFO_DATA device{sizeof device};
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    DWORD type = 0, needed = 0, flags = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, &type, nullptr, 0, &needed);
    ok = needed == sizeof flags &&
         SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, &type, reinterpret_cast<BYTE *>(&flags),
                                           sizeof flags, &needed);
    if (!ok) break;
    flags |= CONFIGFLAG_REINSTALL;
    ok = SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_CONFIGFLAGS, reinterpret_cast<BYTE *>(&flags),
                                           sizeof flags);
    if (!ok) break;
  }
  SetupDiDestroyDeviceInfoList(set);
  return ok;
}

// CACHE_REFRESH: the printer is read as the spooler itself, and the client's identity comes back
// whether or not that worked.
BOOL RefreshAsSpooler(LPWSTR printerName) {
  HMODULE spoolss = LoadLibraryW(TEXT("spoolss.dll"));
  if (!spoolss) return FALSE;
  using RevertFn = HANDLE(WINAPI *)();
  using ImpersonateFn = BOOL(WINAPI *)(HANDLE);
  auto revert = reinterpret_cast<RevertFn>(GetProcAddress(spoolss, "RevertToPrinterSelf"));
  auto impersonate = reinterpret_cast<ImpersonateFn>(GetProcAddress(spoolss, "ImpersonatePrinterClient"));
  if (!revert || !impersonate) {
    FreeLibrary(spoolss);
    return FALSE;
  }
  HANDLE token = revert();
  // As the spooler the driver may administer the printer: storing its default needs that right.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  BOOL opened = OpenPrinterW(printerName, &printer, &all) || OpenPrinterW(printerName, &printer, nullptr);
  if (opened) {
    StoreDefaultDevmode(printer);
    ClosePrinter(printer);
  }
  if (token) impersonate(token);
  FreeLibrary(spoolss);
  return opened;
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
    case PRINTER_EVENT_CACHE_REFRESH: return RefreshAsSpooler(pPrinterName);
    case PRINTER_EVENT_DELETE:
      MarkDevicesForReinstall(kUsbEnumerator);
      return TRUE;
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
      // The job's DEVMODE is read only where the answer put it, inside the buffer.
      const BYTE *begin = info.data(), *end = info.data() + info.size();
      const auto *dm = reinterpret_cast<const BYTE *>(job->pDevMode);
      const bool inside = dm && dm >= begin && dm + offsetof(DEVMODEW, dmFields) <= end;
      const DEVMODEW *devmode = inside ? job->pDevMode : nullptr;
      if (devmode && DWORD(devmode->dmSize) + devmode->dmDriverExtra >= kDevmodeSize &&
          dm + offsetof(DEVMODEW, dmDuplex) + sizeof(short) <= end && devmode->dmDuplex != DMDUP_SIMPLEX &&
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
  // The reason is told in the language chosen for the printer's driver, also in a process that
  // opened no sheet of it yet.
  UseLanguageOfPrinter(info->hPrinter);
  HMODULE language = LoadLanguageModule();
  DWORD needed = 0;
  FormatResString(language, info->pszErrorStr, info->cchErrorStr, &needed, TEXT("%!"), kStringCannotPrint);
  if (language) FreeLibrary(language);
  info->cchNeeded = needed;
  return FALSE;
}
