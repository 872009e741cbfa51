// Printer data (GetPrinterDataW, SetPrinterDataW) and the user's default printer.
#include "spooler.h"

namespace winspool {
namespace {

constexpr char16_t kWindowsKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

}  // namespace

wstring DefaultPrinterName() {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kWindowsKey) != ERROR_SUCCESS) return wstring();
  // "Device" holds "<printer>,winspool,<port>".
  wstring device = key.String(u"Device").value_or(wstring());
  device.resize(std::min(device.size(), device.find(u',')));
  PrinterRecord printer;
  return !device.empty() && ReadPrinter(device, &printer) ? printer.name : wstring();
}

DWORD StoreDefaultPrinter(wstring_view name) {
  RegKey key;
  if (DWORD err = key.Create(HKEY_CURRENT_USER, kWindowsKey)) return err;
  if (name.empty()) return key.DeleteValue(u"Device");
  return key.SetString(u"Device", wstring(name) + u",winspool,Ne00:");
}

}  // namespace winspool

using namespace winspool;

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
  auto handle = LookupPrinterHandle(hPrinter);
  if (!handle) return ERROR_INVALID_HANDLE;
  // The server's own values are not kept.
  if (handle->type != PrinterHandle::Type::Printer) return ERROR_NOT_SUPPORTED;
  if (!pValueName || !pcbNeeded) return RPC_X_NULL_REF_POINTER;
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, PrinterDataKey(handle->name)) != ERROR_SUCCESS) {
    PrinterRecord printer;
    return ReadPrinter(handle->name, &printer) ? ERROR_FILE_NOT_FOUND : ERROR_PRINTER_DELETED;
  }
  DWORD type = REG_NONE, size = 0;
  if (DWORD err = key.Query(pValueName, &type, nullptr, &size)) return err;
  if (pType) *pType = type;
  *pcbNeeded = size;
  // Without a buffer the call only tells the size.
  if (size == 0) return ERROR_SUCCESS;
  if (!pData || nSize < size) return ERROR_MORE_DATA;
  DWORD got = nSize;
  if (DWORD err = key.Query(pValueName, &type, pData, &got)) return err;
  *pcbNeeded = got;
  return ERROR_SUCCESS;
}

DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  auto handle = LookupPrinterHandle(hPrinter);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (handle->type != PrinterHandle::Type::Printer) return ERROR_NOT_SUPPORTED;
  if (!pValueName || (!pData && cbData)) return RPC_X_NULL_REF_POINTER;
  if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  PrinterRecord printer;
  if (!ReadPrinter(handle->name, &printer)) return ERROR_PRINTER_DELETED;
  RegKey key;
  if (DWORD err = key.Create(HKEY_LOCAL_MACHINE, PrinterDataKey(printer.name))) return err;
  return key.SetRaw(pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  auto handle = LookupPrinterHandle(hPrinter);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (handle->type != PrinterHandle::Type::Printer) return ERROR_NOT_SUPPORTED;
  if (!pValueName) return RPC_X_NULL_REF_POINTER;
  if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  PrinterRecord printer;
  if (!ReadPrinter(handle->name, &printer)) return ERROR_PRINTER_DELETED;
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, PrinterDataKey(printer.name), KEY_ALL_ACCESS) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  return key.DeleteValue(pValueName);
}

BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  if (!pcchBuffer) return Fail(ERROR_INVALID_PARAMETER);
  EnsureSpooler();
  const wstring name = DefaultPrinterName();
  if (name.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!pszBuffer || *pcchBuffer < needed) {
    *pcchBuffer = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(pszBuffer, name.c_str(), needed * sizeof(WCHAR));
  *pcchBuffer = needed;
  return TRUE;
}

BOOL WINAPI SetDefaultPrinterW(LPCWSTR pszPrinter) {
  EnsureSpooler();
  if (!pszPrinter || !*pszPrinter) {
    // Keeps a default that exists; otherwise the first printer becomes it.
    if (!DefaultPrinterName().empty()) return TRUE;
    const std::vector<wstring> printers = PrinterNames();
    if (printers.empty()) return Fail(ERROR_INVALID_PRINTER_NAME);
    if (DWORD err = StoreDefaultPrinter(printers.front())) return Fail(err);
    return TRUE;
  }
  PrinterRecord printer;
  if (!ReadPrinter(pszPrinter, &printer)) return Fail(ERROR_INVALID_PRINTER_NAME);
  if (DWORD err = StoreDefaultPrinter(printer.name)) return Fail(err);
  return TRUE;
}
