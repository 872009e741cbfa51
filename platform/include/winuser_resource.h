// user32 resource loaders: LoadStringW (bitmaps, icons, dialogs come with the window layer).
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
