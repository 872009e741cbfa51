// DllMain of a DLL built on the framework: the DLL's application object starts and ends with it.
#include "afxwin.h"

extern "C" DECLSPEC_EXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
  return AfxDllMain(hInstance, dwReason, lpReserved);
}
