// The Windows API as the system uses it, implemented by the platform layer.
#pragma once

#include <cstdarg>
#include <cstring>

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
#include "wincrt.h"
#include "errhandlingapi.h"
#include "winnls.h"
#include "heapapi.h"
#include "sysinfoapi.h"
#include "fileapi.h"
#include "profileapi.h"
#include "handleapi.h"
#include "synchapi.h"
#include "processthreadsapi.h"
#include "timezoneapi.h"
#include "securitybaseapi.h"
#include "memoryapi.h"
#include "libloaderapi.h"
#include "winresource.h"
#include "namedpipeapi.h"
#include "ioapiset.h"
#include "winver.h"
#include "winreg.h"
#include "winuser.h"
#include "shellapi.h"
#include "wingdi.h"
#include "wingdi_raster.h"
#include "wingdi_text.h"
#include "winspool.h"
