// netsearch.exe: the installer's network printer search as a program of its own, for tests that
// run it inside network namespaces. Reads SetupCFG.xml beside itself, searches for the model of
// its first argument and prints one line per find: name, address and printer name, tab-separated.
//
//   netsearch.exe MODEL [--installed PRINTER]...
//
// --installed names a printer taken as already installed (the unique names go above it).
#include <cstdio>
#include <string>
#include <vector>

#include "net_search.h"
#include "setup_config.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: netsearch.exe MODEL [--installed PRINTER]...\n");
    return 2;
  }
  std::vector<WideString> installed;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--installed") installed.push_back(WidenUtf8(argv[i + 1]));
  LoadSetupConfig();
  NetPrinterList found;
  RunNetPrinterSearch(found, WidenUtf8(argv[1]), [&](const WideString &base, int &counter) {
    return MakeUniquePrinterNameFrom(installed, base, counter);
  });
  for (const NetPrinterInfo &info : found)
    std::printf("%s\t%s\t%s\n", NarrowUtf8(info.szName).c_str(), NarrowUtf8(info.szAddress).c_str(),
                NarrowUtf8(info.szPrinterNameOrPort).c_str());
  return 0;
}
