// The data source's export and its load: DS_Entry forwards to the application object.
#include "msglib.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(instance, path, MAX_PATH);
    SetDsModulePath(path);
    SetResourceModule(instance);
    return theApp.InitInstance();
  }
  return TRUE;
}

TW_UINT16 PASCAL DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  return theApp.DS_Entry(pOrigin, DG, DAT, MSG, pData);
}
