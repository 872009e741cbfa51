// Platform-internal view of loaded modules, shared by the loader and the resource functions.
#pragma once

#include <string>

#include "../windef.h"

namespace winplat {

// Address of an exported symbol of |module| (nullptr: the main program), or nullptr.
void *ModuleSymbol(HMODULE module, const char *name);
// Host path of the module's file (nullptr: the main program); empty when unknown.
std::string ModuleHostPath(HMODULE module);

}  // namespace winplat
