// CloseHandle and DuplicateHandle.
#pragma once

#include "errhandlingapi.h"
#include "windef.h"
#include "winerror.h"
#include "winnt.h"

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject);
