// A printer for the demo and the tests, installed through the spooler calls as the installer does:
// the driver's files from a package folder, a port, the printer.
#pragma once

#include <string>

namespace printclient {

constexpr const char *kDriverName = "TAMREL QUIVENT lumora 4K90MF";

struct PrinterSetup {
  std::string driverFiles;  // host folder holding zvr7T30DR.dll and x64/zvr7T30ui.dll
  std::string printerName = kDriverName;
  // "file:<Windows path>" (a local port writing that file) or "tcp:<port>" (raw TCP to 127.0.0.1).
  std::string port;
  bool makeDefault = true;
};

// Empty on success, else what failed.
[[nodiscard]] std::string InstallPrinter(const PrinterSetup &setup);

}  // namespace printclient
