// demoprinter: installs the driver and a printer into the machine root WINROOT names.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "demo_setup.h"
#include "winplat/root.h"

int main(int argc, char **argv) {
  printclient::PrinterSetup setup;
  // The staged driver files of this build: <build>/stage/driver beside <build>/bin.
  setup.driverFiles = (std::filesystem::path(argv[0]).parent_path() / ".." / "stage" / "driver").string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--driver-files")) setup.driverFiles = argv[i + 1];
    else if (!std::strcmp(argv[i], "--port")) setup.port = argv[i + 1];
    else if (!std::strcmp(argv[i], "--name")) setup.printerName = argv[i + 1];
    else setup.port.clear(), i = argc;
  }
  if (setup.port.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: demoprinter --port file:<Windows path>|tcp:<port> [--name NAME] [--driver-files DIR]\n");
    return 1;
  }
  const std::string error = printclient::InstallPrinter(setup);
  if (!error.empty()) {
    std::fprintf(stderr, "demoprinter: %s\n", error.c_str());
    return 1;
  }
  std::printf("installed \"%s\" on port %s in %s\n", setup.printerName.c_str(), setup.port.c_str(),
              winplat::MachineRootDir().c_str());
  return 0;
}
