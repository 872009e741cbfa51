// winrc: compiles a resource script into a C++ source holding the module's resource table.
//   winrc [-I dir]... [-D name[=value]]... [-l langid] [--depfile file] -o out.cpp script.rc
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "compiler.h"
#include "host_files.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: winrc [-I dir]... [-D name[=value]]... [-l langid] [--depfile file] -o out.cpp script.rc\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  winrc::CompileOptions options;
  std::string output, depfile, script;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string *out) {
      if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
        *out = arg.substr(2);
        return true;
      }
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg.rfind("-I", 0) == 0) {
      if (!value(&v)) return Usage();
      options.includeDirs.push_back(v);
    } else if (arg.rfind("-D", 0) == 0) {
      if (!value(&v)) return Usage();
      size_t eq = v.find('=');
      options.defines.emplace_back(v.substr(0, eq), eq == std::string::npos ? std::string() : v.substr(eq + 1));
    } else if (arg.rfind("-l", 0) == 0) {
      if (!value(&v)) return Usage();
      char *end = nullptr;
      unsigned long lang = std::strtoul(v.c_str(), &end, 16);
      if (v.empty() || *end || lang > 0xFFFF) return Usage();
      options.defaultLanguage = static_cast<uint16_t>(lang);
    } else if (arg == "-o") {
      if (!value(&output)) return Usage();
    } else if (arg == "--depfile") {
      if (!value(&depfile)) return Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty()) return Usage();

  try {
    winrc::Compilation compiled = winrc::CompileScript(script, options);
    std::string source = winrc::TableSource(winrc::BuildTable(std::move(compiled.resources)), script);
    if (!winrc::host::WriteFileAtomic(output, source)) {
      std::fprintf(stderr, "winrc: cannot write '%s'\n", output.c_str());
      return 1;
    }
    if (!depfile.empty() && !winrc::host::WriteFileAtomic(depfile, winrc::DependencyFile(output, compiled.dependencies))) {
      std::fprintf(stderr, "winrc: cannot write '%s'\n", depfile.c_str());
      return 1;
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
