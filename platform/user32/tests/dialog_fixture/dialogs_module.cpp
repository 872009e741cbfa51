// The dialog fixture module: resources only (dialogs, a bitmap, an icon and a cursor).
#include "windows.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
