// GDIINFO from the page geometry: logical resolution, printable area, physical size and offset.
#include "gdiinfo.h"

#include <algorithm>
#include <cstring>
#include <utility>

BOOL FillGdiInfo(const PdevSettings &s, ULONG size, GDIINFO *out) {
  if (!out) return FALSE;
  GDIINFO g;
  std::memset(&g, 0, sizeof(g));
  const ULONG logX = ULONG(ULONG(600 * s.scale / 100.0) * s.logicalScale / 100.0);
  const ULONG logY = logX;
  if (logX == 0) return FALSE;
  g.ulVersion = GDIINFO_VERSION_NT5;
  g.ulTechnology = DT_RASPRINTER;
  g.ulLogPixelsX = logX;
  g.ulLogPixelsY = logY;
  g.ulDevicePelsDPI = logX;
  g.ulAspectX = g.ulAspectY = 600;
  g.ulAspectXY = 600 * 1414 / 1000;
  if (s.orientation == DMORIENT_LANDSCAPE) {
    std::swap(g.ulLogPixelsX, g.ulLogPixelsY);
    std::swap(g.ulAspectX, g.ulAspectY);
  }
  g.ulHorzRes = ULONG(s.printableWidth);
  g.ulVertRes = ULONG(s.printableHeight);
  g.ulHorzSize = ULONG(g.ulHorzRes * 25.4 / g.ulLogPixelsX);
  g.ulVertSize = ULONG(g.ulVertRes * 25.4 / g.ulLogPixelsY);
  LONG physW = s.paperWidth, physH = s.paperHeight;
  if (s.scale != 100.0) {
    physW = LONG(physW * s.scale / 100.0);
    physH = LONG(physH * s.scale / 100.0);
  }
  g.szlPhysSize.cx = physW;
  g.szlPhysSize.cy = physH;
  g.ptlPhysOffset.x = (physW - LONG(g.ulHorzRes)) / 2;
  g.ptlPhysOffset.y = (physH - LONG(g.ulVertRes)) / 2;
  g.cBitsPixel = 8;
  g.cPlanes = 1;
  g.ulHTOutputFormat = HT_FORMAT_8BPP;
  g.xStyleStep = 1;
  g.yStyleStep = 1;
  g.denStyleStep = LONG(logX / 25);
  std::memcpy(out, &g, std::min<size_t>(size, sizeof(g)));
  return TRUE;
}
