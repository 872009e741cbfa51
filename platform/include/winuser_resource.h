// user32 resource loaders: LoadStringW (bitmaps, icons, dialogs come with the window layer).
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"

// Copies string |uID| of |hInstance| (NULL: the program) into lpBuffer, truncated to
// cchBufferMax - 1 characters and NUL-terminated, and returns the characters copied; with
// cchBufferMax 0, lpBuffer receives a read-only pointer to the string in the resource (not
// NUL-terminated) and the string's length is returned. 0 when the string does not exist.
WINBASEAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

#define LoadString LoadStringW
