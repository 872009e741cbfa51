// Temporary: declarations of the window system this code calls, until usercore is merged.
#pragma once

#include "windows.h"

// Temporary: the window system's hook caller, until its private header is merged.
namespace user32 {
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int idHook);
}  // namespace user32
