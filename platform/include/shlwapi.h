// Path helpers: PathFileExistsW, PathAppendW and the rest.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
#include "shtypes.h"

// Buffers of the path helpers hold MAX_PATH characters.
WINBASEAPI BOOL WINAPI PathFileExistsW(LPCWSTR pszPath);
// (BOOL)FILE_ATTRIBUTE_DIRECTORY for a folder, else FALSE.
WINBASEAPI BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath);
// TRUE for a folder with no entries besides "." and "..".
WINBASEAPI BOOL WINAPI PathIsDirectoryEmptyW(LPCWSTR pszPath);
// Joins with one backslash (leading backslashes of pszMore are dropped) and resolves "." and "..";
// FALSE when the result would not fit.
WINBASEAPI BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
// Adds a backslash unless the path is empty or ends with one; returns the terminating NUL, or
// nullptr when the backslash would not fit.
WINBASEAPI LPWSTR WINAPI PathAddBackslashW(LPWSTR pszPath);

#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#define PathIsDirectoryEmpty PathIsDirectoryEmptyW
#define PathAppend PathAppendW
#define PathAddBackslash PathAddBackslashW

// Copies the text of a STRRET into |pszBuf| (truncated to |cchBuf|) and frees a STRRET_WSTR's string.
WINBASEAPI HRESULT WINAPI StrRetToBufW(STRRET *pstr, PCUITEMID_CHILD pidl, LPWSTR pszBuf, UINT cchBuf);
