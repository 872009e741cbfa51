// C runtime text functions over WCHAR: wcs*, _wtoi, swprintf and friends.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
