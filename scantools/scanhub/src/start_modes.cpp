// Start modes of the push-scan manager.
#include "start_modes.h"

#include "paths.h"

namespace {

void CallBtnlink(const char *entry) {
  WCHAR path[MAX_PATH];
  if (!GetBtnlinkDllPath(path)) return;
  HMODULE library = LoadLibraryW(path);
  if (!library) return;
  typedef HRESULT(WINAPI * Entry)();
  if (auto call = reinterpret_cast<Entry>(GetProcAddress(library, entry))) call();  // the result is not examined
  FreeLibrary(library);
}

}  // namespace

void RegisterBtnlink() { CallBtnlink("DllRegisterServer"); }
void UnregisterBtnlink() { CallBtnlink("DllUnregisterServer"); }
