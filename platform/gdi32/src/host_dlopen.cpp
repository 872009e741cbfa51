// Host calls for loading the driver engine: dlopen of its shared library.
#include "host_dlopen.h"

#include <dlfcn.h>

namespace gdi32 {

bool LoadDriverEngineLibrary() {
  // Kept loaded for the life of the process, as a DLL GDI loaded for a printer would be.
  return dlopen("libwinddi.so", RTLD_NOW | RTLD_GLOBAL) != nullptr;
}

}  // namespace gdi32
