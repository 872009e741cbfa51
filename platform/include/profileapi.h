// INI files: GetPrivateProfile* and WritePrivateProfile*.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"

// A file name without a folder means the Windows folder (NULL: win.ini there). Sections and keys
// match without regard to case; blanks around names and values are dropped, and one pair of
// quotes (' or ") around a value. Files are read in UTF-16 or UTF-8 with a byte-order mark, else in
// the ANSI code page, and written back in the encoding they have (a new file in ANSI unless its
// text does not fit), with CRLF line ends, through a temporary file and a rename.

// lpAppName NULL lists the section names, lpKeyName NULL the keys of a section (each ended by a
// NUL, the list by another). A missing key gives lpDefault without its trailing blanks, with
// ERROR_FILE_NOT_FOUND. Returns the characters copied without the final NUL; a text cut to the
// buffer gives nSize - 1, a list nSize - 2.
WINBASEAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                 LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
#define GetPrivateProfileString GetPrivateProfileStringW

// The value read as a number: an optional sign, then decimal digits or "0x" hexadecimal ("0o"
// octal, "0b" binary), up to the first character that does not belong. A missing or empty
// value gives nDefault.
WINBASEAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
WINBASEAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
#define GetPrivateProfileInt GetPrivateProfileIntW

// The section's "key=value" entries as a NUL-separated list, like the key list above.
WINBASEAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                                  LPCWSTR lpFileName);
#define GetPrivateProfileSection GetPrivateProfileSectionW

// lpKeyName NULL deletes the section, lpString NULL the key. lpAppName NULL fails (with all three
// NULL it is Windows' request to flush the cache, which this layer does not keep). Names and
// values holding a line break are refused with ERROR_INVALID_PARAMETER.
WINBASEAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                  LPCWSTR lpFileName);
WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                  LPCSTR lpFileName);
#define WritePrivateProfileString WritePrivateProfileStringW
