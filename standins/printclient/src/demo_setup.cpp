// Installing the driver, a port and a printer into this process's machine root.
#include "demo_setup.h"

#include <filesystem>

#include "print_session.h"
#include "winplat/root.h"
#include "winspool.h"

namespace printclient {

namespace {

// Installs a printer through the spooler calls, each step relying on the one before: driver files
// are copied into the package folder, the driver is registered from there, the port is added, and
// the printer is created by joining driver and port by name. The first failing step ends the
// installation with its message, and what earlier steps did stays in place. Ports that already
// exist are accepted.
std::string Failed(const char *what, DWORD err) { return std::string(what) + " failed (error " + std::to_string(err) + ")"; }

// Sends one command to a port monitor through an administrator handle and returns a Windows error
// code, 0 for success.
DWORD Xcv(const WCHAR *monitor, const WCHAR *command, BYTE *data, DWORD size) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE xcv = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(monitor), &xcv, &defaults)) return GetLastError();
  BYTE out[128];
  DWORD needed = 0, status = 0;
  const BOOL ok = XcvDataW(xcv, command, data, size, out, sizeof out, &needed, &status);
  // There are two ways to fail: the call itself, reported by GetLastError, or the monitor, which
  // reports through status while the call succeeds. The code is taken before ClosePrinter can
  // change the last error.
  const DWORD err = ok ? status : GetLastError();
  ClosePrinter(xcv);
  return err;
}

}  // namespace

std::string InstallPrinter(const PrinterSetup &s) {
  namespace fs = std::filesystem;
  // The package folder on the machine, as the installer's medium holds it.
  const fs::path package = fs::path(winplat::MachineRootDir()) / "drive_c" / "DriverPackage";
  std::error_code ec;
  // An existing folder is no error here, and one that could not be made shows up as a failing copy
  // below.
  fs::create_directories(package, ec);
  // The user-interface DLL comes with its language and bitmap modules.
  for (const char *file : {"zvr7T30DR.dll", "x64/zvr7T30ui.dll", "x64/TQ4K90enus.dll", "x64/TQ4K90Artpak.dll"}) {
    // filename() drops the x64 part, so the modules land side by side where the C:\DriverPackage
    // paths below name them.
    fs::copy_file(fs::path(s.driverFiles) / file, package / fs::path(file).filename(), fs::copy_options::overwrite_existing,
                  ec);
    if (ec) return "cannot stage " + (fs::path(s.driverFiles) / file).string() + ": " + ec.message();
  }
  const WString driver = Widen(kDriverName);
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = const_cast<LPWSTR>(driver.c_str());
  info.pEnvironment = const_cast<LPWSTR>(TEXT("Windows x64"));
  info.pDriverPath = const_cast<LPWSTR>(TEXT("C:\\DriverPackage\\zvr7T30DR.dll"));
  info.pDataFile = const_cast<LPWSTR>(TEXT("C:\\DriverPackage\\zvr7T30ui.dll"));
  info.pConfigFile = const_cast<LPWSTR>(TEXT("C:\\DriverPackage\\zvr7T30ui.dll"));
  info.pDefaultDataType = const_cast<LPWSTR>(TEXT("RAW"));
  // A list of strings, each ended by a null. The literal's own terminator adds the second null
  // that closes the list.
  static const WCHAR dependents[] = TEXT("C:\\DriverPackage\\TQ4K90enus.dll\0C:\\DriverPackage\\TQ4K90Artpak.dll\0");
  info.pDependentFiles = const_cast<LPWSTR>(dependents);
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE *>(&info), APD_COPY_ALL_FILES))
    return Failed("AddPrinterDriverEx", GetLastError());

  WString port;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (s.port.rfind("file:", 0) == 0) {
    port = Widen(s.port.substr(5));
    // The size is in bytes and counts the terminator: a 10-character path passes 11 *
    // sizeof(WCHAR).
    DWORD err = Xcv(TEXT(",XcvMonitor Local Port"), TEXT("AddPort"), reinterpret_cast<BYTE *>(port.data()),
                    DWORD((port.size() + 1) * sizeof(WCHAR)));
    if (err && err != ERROR_ALREADY_EXISTS) return Failed("adding the file port", err);
  } else if (s.port.rfind("tcp:", 0) == 0) {
    const std::string number = s.port.substr(4);
    port = Widen("IP_127.0.0.1_" + number);
    PORT_DATA_1 data{};
    // copy() writes no terminator. The zeroed structure and the limit of one less than the array
    // leave a null at the end.
    port.copy(data.sztPortName, MAX_PORTNAME_LEN - 1);
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof data;
    WString(TEXT("127.0.0.1")).copy(data.sztHostAddress, MAX_NETWORKNAME_LEN - 1);
    WString(TEXT("127.0.0.1")).copy(data.sztIPAddress, MAX_IPADDR_STR_LEN - 1);
    data.dwPortNumber = DWORD(std::strtoul(number.c_str(), nullptr, 10));
    // strtoul gives 0 for text without a number, so that is refused here along with port 0.
    if (data.dwPortNumber == 0 || data.dwPortNumber > 65535) return "bad TCP port " + number;
    DWORD err = Xcv(TEXT(",XcvMonitor Standard TCP/IP Port"), TEXT("AddPort"), reinterpret_cast<BYTE *>(&data), sizeof data);
    if (err && err != ERROR_ALREADY_EXISTS) return Failed("adding the TCP/IP port", err);
  } else {
    return "the port must be file:<path> or tcp:<port>, not " + s.port;
  }

  const WString name = Widen(s.printerName);
  PRINTER_INFO_2W printer{};
  printer.pPrinterName = const_cast<LPWSTR>(name.c_str());
  printer.pPortName = port.data();
  printer.pDriverName = const_cast<LPWSTR>(driver.c_str());
  printer.pPrintProcessor = const_cast<LPWSTR>(TEXT("WinPrint"));
  printer.pDatatype = const_cast<LPWSTR>(TEXT("RAW"));
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE *>(&printer));
  if (!h) return Failed("AddPrinter", GetLastError());
  // This closes the handle; the printer itself stays installed.
  ClosePrinter(h);
  if (s.makeDefault && !SetDefaultPrinterW(name.c_str())) return Failed("SetDefaultPrinter", GetLastError());
  return {};
}

}  // namespace printclient
