// The printer driver installed as the installer installs it: its two DLLs with the user
// interface's English and bitmap modules from the build's staging folder through
// AddPrinterDriverExW, and printers of it on a port.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "windows.h"
#include "winspool.h"
#include "wintest/test_root.h"

namespace e2e {

inline LPWSTR W(const char16_t *s) { return const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(s)); }

constexpr const char16_t *kDriverName = u"Laser Driver";

// False (with the last error) when a DLL is not built or the spooler refuses the driver.
inline bool InstallDriver(const wintest::TestRoot &root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(root.HostPath("Install"), ec);
  fs::copy_file(wintest::BuildPath("stage/driver/zvr7T30DR.dll"), root.HostPath("Install/zvr7T30DR.dll"), ec);
  // The user-interface DLL comes with its language and bitmap modules.
  for (const char *file : {"zvr7T30ui.dll", "TQ4K90enus.dll", "TQ4K90Artpak.dll"})
    if (!ec) fs::copy_file(wintest::BuildPath(std::string("stage/driver/x64/") + file), root.HostPath(std::string("Install/") + file), ec);
  if (ec) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = W(kDriverName);
  driver.pEnvironment = W(u"Windows x64");
  driver.pDriverPath = W(u"C:\\Install\\zvr7T30DR.dll");
  driver.pDataFile = W(u"C:\\Install\\zvr7T30ui.dll");
  driver.pConfigFile = W(u"C:\\Install\\zvr7T30ui.dll");
  driver.pDefaultDataType = W(u"RAW");
  const char16_t dependents[] = u"C:\\Install\\TQ4K90enus.dll\0C:\\Install\\TQ4K90Artpak.dll\0";
  driver.pDependentFiles = W(dependents);
  return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&driver), APD_COPY_ALL_FILES);
}

inline bool AddDriverPrinter(const char16_t *name, const char16_t *port) {
  PRINTER_INFO_2W printer{};
  printer.pPrinterName = W(name);
  printer.pPortName = W(port);
  printer.pDriverName = W(kDriverName);
  printer.pPrintProcessor = W(u"WinPrint");
  printer.pDatatype = W(u"RAW");
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&printer));
  if (!h) return false;
  ClosePrinter(h);
  return true;
}

}  // namespace e2e
