// Calls into a printer driver's user-interface module, as the spooler makes them: its default
// DEVMODE, printer, driver and document events, DocumentPropertiesW with and without its sheets,
// PrinterProperties and DeviceCapabilitiesW.
#include "compstui.h"
#include "spooler.h"
#include "winddiui.h"
#include "winplat/guard.h"

namespace winspool {
namespace {

constexpr LONG kMaxDevmodeBytes = 0xFFFF + 0xFFFF;

// A fault inside the driver fails the call instead of the process.
template <class F>
auto CallDriver(const char *what, F &&call) {
  auto result = winplat::GuardedValue(std::forward<F>(call));
  if (!result) Trace("the driver faulted in %s", what);
  return result;
}

}  // namespace

DriverUi::~DriverUi() {
  if (module_) FreeLibrary(module_);
}

DWORD DriverUi::Load(const PrinterRecord &printer) {
  DriverRecord driver;
  if (!ReadDriver(NativeEnvironment(), printer.driver, &driver)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  return LoadDriver(driver);
}

DWORD DriverUi::LoadDriver(const DriverRecord &driver) {
  if (!driver.env) return ERROR_INVALID_ENVIRONMENT;
  const wstring path = DriverFilePath(*driver.env, driver.configFile);
  module_ = LoadLibraryW(path.c_str());
  return module_ ? ERROR_SUCCESS : GetLastError();
}

FARPROC DriverUi::Export(const char *name) const { return module_ ? GetProcAddress(module_, name) : nullptr; }

std::vector<BYTE> DriverDefaultDevmode(const PrinterRecord &printer) {
  DriverUi ui;
  if (ui.Load(printer) != ERROR_SUCCESS) return {};
  auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(ui.Export("DrvConvertDevMode"));
  if (!convert) return {};
  wstring name = printer.name;
  LONG needed = 0;
  if (!CallDriver("DrvConvertDevMode", [&] { return convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT); }))
    return {};
  if (needed < static_cast<LONG>(offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) || needed > kMaxDevmodeBytes) return {};
  std::vector<BYTE> devmode(static_cast<size_t>(needed));
  LONG size = needed;
  auto done = CallDriver("DrvConvertDevMode", [&] {
    return convert(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(devmode.data()), &size, CDM_DRIVER_DEFAULT);
  });
  if (!done || !*done) return {};
  // Only what the DEVMODE's own header claims, and only within what the driver was given.
  DEVMODEW head{};
  memcpy(&head, devmode.data(), std::min(devmode.size(), sizeof head));
  const DWORD bytes = DevmodeBytes(&head);
  if (!bytes || bytes > devmode.size()) return {};
  devmode.resize(bytes);
  return devmode;
}

bool NotifyPrinterEvent(const PrinterRecord &printer, int event) {
  DriverUi ui;
  if (ui.Load(printer) != ERROR_SUCCESS) return false;
  auto notify = reinterpret_cast<PFN_DrvPrinterEvent>(ui.Export("DrvPrinterEvent"));
  if (!notify) return true;
  wstring name = printer.name;
  auto done = CallDriver("DrvPrinterEvent", [&] { return notify(name.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0); });
  return done && *done;
}

bool NotifyDriverEvent(const DriverRecord &driver, DWORD event) {
  // Only the machine's own environment has modules this process can run.
  if (driver.env != &NativeEnvironment()) return true;
  DriverUi ui;
  if (ui.LoadDriver(driver) != ERROR_SUCCESS) return false;
  auto notify = reinterpret_cast<PFN_DrvDriverEvent>(ui.Export("DrvDriverEvent"));
  if (!notify) return true;
  DRIVER_INFO_3W info{};
  wstring name = driver.name, env = driver.env->name;
  info.cVersion = 3;
  info.pName = name.data();
  info.pEnvironment = env.data();
  auto done = CallDriver("DrvDriverEvent", [&] { return notify(event, 3, reinterpret_cast<LPBYTE>(&info), 0); });
  return done && *done;
}

bool QueryJobPrintable(const PrinterRecord &printer, const std::vector<BYTE> &devmode, wstring *why) {
  if (!(printer.attributes & PRINTER_ATTRIBUTE_ENABLE_DEVQ)) return true;
  DriverUi ui;
  if (ui.Load(printer) != ERROR_SUCCESS) return true;
  auto query = reinterpret_cast<PFN_DevQueryPrintEx>(ui.Export("DevQueryPrintEx"));
  if (!query) return true;
  HANDLE handle = nullptr;
  wstring name = printer.name;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) return true;
  // The driver reads the DEVMODE through its header: a short one is padded with zeros.
  std::vector<BYTE> copy = devmode;
  if (!copy.empty() && copy.size() < sizeof(DEVMODEW)) copy.resize(sizeof(DEVMODEW));
  WCHAR text[512] = {};
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.Level = 1;
  info.hPrinter = handle;
  info.pDevMode = copy.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(copy.data());
  info.pszErrorStr = text;
  info.cchErrorStr = 512;
  auto answer = CallDriver("DevQueryPrintEx", [&] { return query(&info); });
  ClosePrinter(handle);
  if (!answer || *answer) return true;
  text[511] = 0;
  if (why) *why = text;
  return false;
}

namespace {

// The common property-sheet UI, which lives with the common controls. The spooler brings it in
// itself, as Windows' loads its sheets host: a driver module that needs no common controls of its
// own still gets its sheets shown.
using CommonSheetsFn = LONG(WINAPI *)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
CommonSheetsFn CommonSheets() { return CommonPropertySheetUIW; }

// A printer handle for a DEVMODE call: the caller's, or one opened by name for the call.
class CallPrinter {
 public:
  ~CallPrinter() {
    if (owned_) ClosePrinter(owned_);
  }
  DWORD Open(HANDLE given, LPCWSTR name) {
    handle_ = given;
    if (!given) {
      if (!name || !*name) return ERROR_INVALID_PARAMETER;
      if (!OpenPrinterW(const_cast<LPWSTR>(name), &owned_, nullptr)) return GetLastError();
      handle_ = owned_;
    }
    auto printer = LookupPrinter(handle_);
    if (!printer) return ERROR_INVALID_HANDLE;
    if (!ReadPrinter(printer->name, &record_)) return ERROR_PRINTER_DELETED;
    return ERROR_SUCCESS;
  }
  HANDLE handle() const { return handle_; }
  const PrinterRecord &record() const { return record_; }

 private:
  HANDLE handle_ = nullptr;
  HANDLE owned_ = nullptr;
  PrinterRecord record_;
};

}  // namespace
}  // namespace winspool

using namespace winspool;

LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode) {
  if ((fMode & DM_OUT_BUFFER) && !pDevModeOutput) return FailWith(ERROR_INVALID_PARAMETER, -1);
  if ((fMode & DM_IN_BUFFER) && pDevModeInput && !DevmodeBytes(pDevModeInput)) return FailWith(ERROR_INVALID_PARAMETER, -1);
  CallPrinter printer;
  if (DWORD err = printer.Open(hPrinter, pDeviceName)) return FailWith(err, -1);
  DriverUi ui;
  if (DWORD err = ui.Load(printer.record())) return FailWith(err, -1);
  auto sheets = reinterpret_cast<PFN_DrvDocumentPropertySheets>(ui.Export("DrvDocumentPropertySheets"));
  if (!sheets) return FailWith(ERROR_PROC_NOT_FOUND, -1);
  wstring name = pDeviceName ? wstring(pDeviceName) : printer.record().name;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer.handle();
  header.pszPrinterName = name.data();
  // The size first: the caller's output buffer holds what the size query answers.
  auto size = CallDriver("DrvDocumentPropertySheets",
                         [&] { return sheets(nullptr, reinterpret_cast<LPARAM>(&header)); });
  if (!size || *size <= 0) return FailWith(size ? ERROR_INVALID_PARAMETER : ERROR_NOACCESS, -1);
  if (fMode == 0) return *size;
  header.cbOut = static_cast<DWORD>(*size);
  header.pdmIn = (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr;
  header.pdmOut = (fMode & DM_OUT_BUFFER) ? pDevModeOutput : nullptr;
  header.fMode = fMode;
  if (fMode & DM_IN_PROMPT) {
    CommonSheetsFn sheetsHost = CommonSheets();
    if (!sheetsHost) return FailWith(ERROR_NOT_SUPPORTED, -1);
    auto pfn = reinterpret_cast<PFNPROPSHEETUI>(ui.Export("DrvDocumentPropertySheets"));
    DWORD outcome = CPSUI_CANCEL;
    auto shown = CallDriver("DrvDocumentPropertySheets", [&] {
      return sheetsHost(hWnd, pfn, reinterpret_cast<LPARAM>(&header), &outcome);
    });
    if (!shown) return FailWith(ERROR_NOACCESS, -1);
    if (*shown < 0) return FailWith(ERROR_INVALID_FUNCTION, -1);
    return outcome == CPSUI_OK ? IDOK : IDCANCEL;
  }
  SetLastError(ERROR_SUCCESS);
  auto result = CallDriver("DrvDocumentPropertySheets",
                           [&] { return sheets(nullptr, reinterpret_cast<LPARAM>(&header)); });
  if (!result) return FailWith(ERROR_NOACCESS, -1);
  if (*result <= 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return IDOK;
}

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW *pDevMode) {
  if (!pDevice || !*pDevice) return FailWith(ERROR_INVALID_PARAMETER, -1);
  // The driver may change what it is handed: it gets a copy.
  std::vector<BYTE> devmode;
  if (pDevMode) {
    devmode = CopyDevmode(pDevMode);
    if (devmode.empty()) return FailWith(ERROR_INVALID_PARAMETER, -1);
    // A driver that reads the whole public part of a short DEVMODE reads zeros.
    if (devmode.size() < sizeof(DEVMODEW)) devmode.resize(sizeof(DEVMODEW));
  }
  CallPrinter printer;
  if (DWORD err = printer.Open(nullptr, pDevice)) return FailWith(err, -1);
  DriverUi ui;
  if (DWORD err = ui.Load(printer.record())) return FailWith(err, -1);
  auto capabilities = reinterpret_cast<PFN_DrvDeviceCapabilities>(ui.Export("DrvDeviceCapabilities"));
  if (!capabilities) return FailWith(ERROR_PROC_NOT_FOUND, -1);
  wstring name(pDevice);
  auto result = CallDriver("DrvDeviceCapabilities", [&] {
    return capabilities(printer.handle(), name.data(), fwCapability, pOutput,
                        devmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(devmode.data()));
  });
  if (!result) return FailWith(ERROR_NOACCESS, -1);
  return static_cast<int>(*result);
}

BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  auto handle = LookupPrinterHandle(hPrinter);
  if (!handle || handle->type != PrinterHandle::Type::Printer) return Fail(ERROR_INVALID_HANDLE);
  CallPrinter printer;
  if (DWORD err = printer.Open(hPrinter, nullptr)) return Fail(err);
  DriverUi ui;
  if (DWORD err = ui.Load(printer.record())) return Fail(err);
  auto pfn = reinterpret_cast<PFNPROPSHEETUI>(ui.Export("DrvDevicePropertySheets"));
  if (!pfn) return Fail(ERROR_PROC_NOT_FOUND);
  CommonSheetsFn sheetsHost = CommonSheets();
  if (!sheetsHost) return Fail(ERROR_NOT_SUPPORTED);
  wstring name = printer.record().name;
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  // A handle that may not administer the printer gets the sheets to look at only.
  header.Flags = (handle->access & PRINTER_ACCESS_ADMINISTER) ? 0 : DPS_NOPERMISSION;
  header.hPrinter = hPrinter;
  header.pszPrinterName = name.data();
  DWORD outcome = CPSUI_CANCEL;  // the sheet's own answer; PrinterProperties tells only that it was shown
  auto shown = CallDriver("DrvDevicePropertySheets", [&] {
    return sheetsHost(hWnd, pfn, reinterpret_cast<LPARAM>(&header), &outcome);
  });
  if (!shown) return Fail(ERROR_NOACCESS);
  if (*shown < 0) return Fail(ERROR_INVALID_FUNCTION);
  return TRUE;
}

int WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  CallPrinter printer;
  if (printer.Open(hPrinter, nullptr) != ERROR_SUCCESS) return DOCUMENTEVENT_FAILURE;
  DriverUi ui;
  if (ui.Load(printer.record()) != ERROR_SUCCESS) return DOCUMENTEVENT_FAILURE;
  auto event = reinterpret_cast<PFN_DrvDocumentEvent>(ui.Export("DrvDocumentEvent"));
  if (!event) return DOCUMENTEVENT_UNSUPPORTED;
  auto result = CallDriver("DrvDocumentEvent", [&] { return event(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut); });
  return result ? *result : DOCUMENTEVENT_FAILURE;
}
