// Entry point of zvr7T30ui.dll: the module remembers its handle, to find its resource modules.
#include "language.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) driverui::SetDriverModule(instance);
  return TRUE;
}
