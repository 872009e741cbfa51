// winroot: makes a machine root and reads or changes its settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winplat/root.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: winroot init DIR [KEY=VALUE ...]   make (or complete) a machine root\n"
               "       winroot path                     print the root this environment uses\n"
               "       winroot get KEY                  print a setting of that root\n"
               "       winroot set KEY VALUE            change a setting of that root\n"
               "The root is named by $%s.\n",
               winplat::kRootEnvVar);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "init" && argc >= 3) {
    winplat::RootOptions options;
    for (int i = 3; i < argc; ++i) {
      const char *eq = std::strchr(argv[i], '=');
      if (!eq || eq == argv[i]) return Usage();
      options.settings[std::string(argv[i], static_cast<size_t>(eq - argv[i]))] = eq + 1;
    }
    if (!winplat::InitMachineRoot(argv[2], options)) {
      std::fprintf(stderr, "winroot: cannot make a machine root in %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (cmd == "path" && argc == 2) {
    std::printf("%s\n", winplat::MachineRootDir().c_str());
    return 0;
  }
  if (cmd == "get" && argc == 3) {
    std::printf("%s\n", winplat::RootSetting(argv[2]).c_str());
    return 0;
  }
  if (cmd == "set" && argc == 4) {
    if (!winplat::SetRootSetting(argv[2], argv[3])) {
      std::fprintf(stderr, "winroot: cannot set %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  return Usage();
}
