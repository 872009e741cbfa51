// The product's profile INI, its language indexes and the name of the data source's busy mutex.
#pragma once

#include "windows.h"

// The profile INI of a module at |modulePath|: "<Windows folder>\<file name without its last 5
// characters>.ini"; |modelKey| gets the name of the folder holding the module. Both are empty
// when the path has no backslash. Buffers hold MAX_PATH characters.
void ScanProfileIni_PathFor(LPCWSTR modulePath, LPWSTR iniPath, LPWSTR modelKey);
// A string of the INI (at most MAX_PATH characters, default empty); the characters read.
DWORD ScanProfileIni_Read(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key, LPWSTR out, DWORD cch);

// "Global\<prefix>_sign", the mutex that exists while a process has the data source enabled.
void DsBusyMutex_Name(LPCWSTR prefix, LPWSTR out, size_t cch);
// Whether that mutex exists (opened for READ_CONTROL only, and closed again).
bool DsBusyMutex_Exists(LPCWSTR prefix);

// The language index (0 to 21) of a locale identifier; 1 (English) for any other.
int GetLanguageIdFromLCID(LCID lcid);
// The language index of the system's default locale.
int GetLanguageIdFromLCID();
