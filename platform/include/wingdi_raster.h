// GDI functions of the raster engine: DCs, objects, bitmaps and DIBs, regions, drawing and blits.
#pragma once

#include "wingdi.h"
