// Entry points of zvr7T30ui.dll: the module remembers its handle, to find its resource modules,
// and lets the shared language module and its activation context go when it is unloaded.
#include "language.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) driverui::SetDriverModule(instance);
  if (reason == DLL_PROCESS_DETACH) driverui::ReleaseSharedLanguage();
  return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_OK; }
