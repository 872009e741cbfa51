// Printer, server and port-monitor handles: OpenPrinterW with its names and access, ClosePrinter.
#include "spooler.h"

namespace winspool {
namespace {

constexpr char16_t kXcvMonitor[] = u",XcvMonitor ";
constexpr char16_t kXcvPort[] = u",XcvPort ";

bool StartsWith(wstring_view s, wstring_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// Generic rights and MAXIMUM_ALLOWED as the handle's own rights. The machine's one user may open
// everything, so every right asked for is granted.
DWORD MapAccess(PrinterHandle::Type type, DWORD requested) {
  const bool printer = type == PrinterHandle::Type::Printer;
  if (requested == 0) return printer ? PRINTER_ACCESS_USE : SERVER_ACCESS_ENUMERATE;
  DWORD access = requested & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (requested & (GENERIC_ALL | MAXIMUM_ALLOWED)) access |= printer ? PRINTER_ALL_ACCESS : SERVER_ALL_ACCESS;
  if (requested & GENERIC_READ) access |= printer ? PRINTER_READ : SERVER_READ;
  if (requested & GENERIC_WRITE) access |= printer ? PRINTER_WRITE : SERVER_WRITE;
  if (requested & GENERIC_EXECUTE) access |= printer ? PRINTER_EXECUTE : SERVER_EXECUTE;
  return access;
}

}  // namespace

std::shared_ptr<PrinterHandle> LookupPrinterHandle(HANDLE handle) {
  auto object = handle ? winplat::LookupHandle(handle) : nullptr;
  auto printer = object && object->kind() == winplat::ObjectKind::Other
                     ? std::dynamic_pointer_cast<PrinterHandle>(object)
                     : nullptr;
  if (!printer) SetLastError(ERROR_INVALID_HANDLE);
  return printer;
}

std::shared_ptr<PrinterHandle> LookupPrinter(HANDLE handle) {
  auto printer = LookupPrinterHandle(handle);
  if (printer && printer->type != PrinterHandle::Type::Printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return printer;
}

HANDLE InsertPrinterHandle(std::shared_ptr<PrinterHandle> handle) {
  const DWORD access = handle->access;
  return winplat::InsertHandle(std::move(handle), access);
}

}  // namespace winspool

using namespace winspool;

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  EnsureSpooler();
  auto handle = std::make_shared<PrinterHandle>();
  wstring_view name = pPrinterName ? wstring_view(pPrinterName) : wstring_view();
  if (name.size() >= 2 && name[0] == u'\\' && name[1] == u'\\') {
    size_t end = name.find(u'\\', 2);
    wstring server(name.substr(0, end));
    if (!IsLocalServer(server.c_str())) return Fail(ERROR_INVALID_PRINTER_NAME);
    name = end == wstring_view::npos ? wstring_view() : name.substr(end + 1);
  }
  if (name.empty()) {
    handle->type = PrinterHandle::Type::Server;
  } else if (StartsWith(name, kXcvMonitor)) {
    handle->type = PrinterHandle::Type::XcvMonitor;
    handle->name = wstring(name.substr(wstring_view(kXcvMonitor).size()));
    if (!MonitorExists(handle->name)) return Fail(ERROR_INVALID_PRINTER_NAME);
  } else if (StartsWith(name, kXcvPort)) {
    handle->type = PrinterHandle::Type::XcvPort;
    PortRecord port;
    if (!FindPort(name.substr(wstring_view(kXcvPort).size()), &port)) return Fail(ERROR_INVALID_PRINTER_NAME);
    handle->name = port.name;
  } else {
    handle->type = PrinterHandle::Type::Printer;
    PrinterRecord printer;
    if (name.find(u',') != wstring_view::npos || !ReadPrinter(name, &printer)) return Fail(ERROR_INVALID_PRINTER_NAME);
    handle->name = printer.name;
  }
  handle->access = MapAccess(handle->type, pDefault ? pDefault->DesiredAccess : 0);
  if (pDefault && pDefault->pDatatype && *pDefault->pDatatype) {
    if (!IsSupportedDatatype(pDefault->pDatatype)) return Fail(ERROR_INVALID_DATATYPE);
    handle->datatype = pDefault->pDatatype;
  }
  if (pDefault && pDefault->pDevMode) {
    handle->devmode = CopyDevmode(pDefault->pDevMode);
    if (handle->devmode.empty()) return Fail(ERROR_INVALID_PARAMETER);
  }
  *phPrinter = InsertPrinterHandle(std::move(handle));
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  auto handle = LookupPrinterHandle(hPrinter);
  if (!handle) return FALSE;
  EndOpenDocument(*handle);
  winplat::RemoveHandle(hPrinter);
  return TRUE;
}
