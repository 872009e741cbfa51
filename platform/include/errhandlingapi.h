// Last error, FormatMessage and debug output.
#pragma once

#include <cstdarg>

#include "windef.h"
#include "winerror.h"
#include "winnt.h"

WINBASEAPI DWORD WINAPI GetLastError(void);
WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode);

// Debug output goes to a process-wide sink: WIN_DEBUG_OUTPUT=stderr or a file path routes it,
// nothing by default. The platform's test support can capture it.
WINBASEAPI void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
#define OutputDebugString OutputDebugStringW

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// Sources: FROM_STRING (lpSource is the text), FROM_SYSTEM (English texts of the ERROR_* codes and of
// the common HRESULTs, each ending in "\r\n"; others give ERROR_MR_MID_NOT_FOUND). Modules carry no
// message tables, so FROM_HMODULE finds nothing (ERROR_RESOURCE_TYPE_NOT_FOUND) unless FROM_SYSTEM
// is given too. Inserts %1..%99 with an optional !printf! format (default !s!) read Arguments as a
// va_list*, or as an array of DWORD_PTR with ARGUMENT_ARRAY; floating-point formats are not
// supported. With ALLOCATE_BUFFER, lpBuffer receives a block to free with LocalFree. A non-zero
// MAX_WIDTH_MASK value turns the text's own line breaks into spaces; lines are not wrapped.
WINBASEAPI DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                       LPWSTR lpBuffer, DWORD nSize, va_list *Arguments);
WINBASEAPI DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                       LPSTR lpBuffer, DWORD nSize, va_list *Arguments);
#define FormatMessage FormatMessageW
