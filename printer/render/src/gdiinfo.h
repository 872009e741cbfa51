// What the device is, as GDI asks for it: the GDIINFO of a PDEV's geometry.
#pragma once

#include <winddi.h>

#include "devmode.h"

// A zeroed GDIINFO filled from the settings, of which min(size, sizeof(GDIINFO)) bytes are copied.
[[nodiscard]] BOOL FillGdiInfo(const PdevSettings &s, ULONG size, GDIINFO *out);
