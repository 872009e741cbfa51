// The resource compiler's entry points: script -> resources -> module table -> C++ source.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "resource.h"

namespace winrc {

struct CompileOptions {
  std::vector<std::string> includeDirs;
  std::vector<std::pair<std::string, std::string>> defines;
  uint16_t defaultLanguage = 0x0409;  // LANG_ENGLISH, SUBLANG_ENGLISH_US
};

struct Compilation {
  std::vector<Resource> resources;
  std::vector<std::string> dependencies;  // the script, its includes and the files it names
};

// Both throw CompileError, whose message names the file and line.
Compilation CompileScript(const std::string &path, const CompileOptions &options);
// |text| stands for a script in |baseDir| (includes and files are found from there).
Compilation CompileText(const std::string &text, const std::string &displayName, const std::string &baseDir,
                        const CompileOptions &options);

// The module's resource table (winplat/resource_table.h layout), entries sorted.
std::vector<uint8_t> BuildTable(std::vector<Resource> resources);
// A C++ source defining the table as the module's exported resource symbol.
std::string TableSource(const std::vector<uint8_t> &table, const std::string &scriptName);
// A make-style dependency file: "<target>: <deps...>".
std::string DependencyFile(const std::string &target, const std::vector<std::string> &dependencies);

}  // namespace winrc
