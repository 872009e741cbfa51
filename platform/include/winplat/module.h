// Platform-internal view of loaded modules, shared by the loader and the resource functions.
#pragma once

#include <string>

#include "../windef.h"

namespace winplat {

// Address of an exported symbol of |module| (nullptr: the main program), or nullptr. Only the
// module's own symbols count, not those of the libraries it uses. For a module loaded as a data
// file or image resource (LDR_IS_RESOURCE) the address points into the file's bytes as stored:
// read-only, no relocations applied, nothing of the module's code run.
void *ModuleSymbol(HMODULE module, const char *name);
// Host path of the module's file (nullptr: the main program); empty when unknown.
std::string ModuleHostPath(HMODULE module);

// Called when FreeLibrary unloads a module, after its DLL_PROCESS_DETACH and before it is
// unmapped (the window system drops the classes the module registered).
using ModuleUnloadCallback = void (*)(HMODULE module);
void AddModuleUnloadCallback(ModuleUnloadCallback callback);

}  // namespace winplat
