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
// Whether that mutex exists (opened for READ_CONTROL only, and closed again; a mutex that
// refuses that access exists all the same).
bool DsBusyMutex_Exists(LPCWSTR prefix);
// Creates that mutex, not owned, in one step: every user may learn that it exists (SYNCHRONIZE
// and READ_CONTROL), only the creating user may do more. The new mutex's handle; null when it
// already existed (|*existed| set, whoever made it) or could not be made (GetLastError says why).
HANDLE DsBusyMutex_Create(LPCWSTR prefix, bool *existed);

// The language index (0 to 21) of a locale identifier; 1 (English) for any other.
int GetLanguageIdFromLCID(LCID lcid);
// The language index of the system's default locale.
int GetLanguageIdFromLCID();
// The language index that a "Language" name of the product's registry key stands for (compared
// exactly, case included); -1 for any other name.
int ScanLanguage_FromName(LPCWSTR name);
// The profile INI section of a language index; null outside 0 to 21.
LPCWSTR ScanLanguage_Name(int index);
// The code in a language module's name ("enus" for a language without a module of its own).
LPCWSTR ScanLanguage_Code(int index);
