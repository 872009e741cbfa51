// The paper table and the page geometry every later stage draws and sends at.
#include "devmode.h"

#include <utility>

namespace {

const PaperRow kPapers[] = {
    {9, 2100, 2970, 5, 1, FALSE},    {1, 2159, 2794, 5, 2, FALSE},    {41, 2159, 3302, 5, 3, FALSE},
    {5, 2159, 3556, 5, 4, FALSE},    {13, 1820, 2570, 5, 5, FALSE},   {37, 984, 1905, 5, 6, TRUE},
    {27, 1100, 2200, 5, 7, TRUE},    {28, 1620, 2290, 5, 8, TRUE},    {20, 1048, 2413, 5, 9, TRUE},
    {91, 1050, 2340, 5, 10, FALSE},  {11, 1480, 2100, 5, 11, FALSE},  {43, 1000, 1480, 5, 12, TRUE},
    {73, 1200, 2350, 5, 13, FALSE},  {263, 1850, 2600, 5, 14, FALSE}, {264, 1950, 2700, 5, 15, FALSE},
    {266, 1300, 1850, 5, 16, FALSE}, {260, 1350, 1950, 5, 17, FALSE}, {70, 1050, 1480, 5, 19, FALSE},
    {34, 1760, 2500, 5, 20, FALSE},  {7, 1842, 2667, 5, 21, FALSE},   {14, 2159, 3302, 5, 22, FALSE},
    {269, 2160, 3430, 5, 23, FALSE}, {6, 1397, 2159, 5, 24, FALSE},   {31, 1140, 1620, 5, 25, TRUE},
    {270, 1200, 2300, 5, 26, TRUE},  {271, 1250, 1760, 5, 28, FALSE},
};

LONG TenthsMmToPixels(double tenths) { return LONG(tenths / 10.0 / 25.4 * 600.0); }
LONG MmToPixels(double mm) { return LONG(mm / 25.4 * 600.0); }
LONG AlignUp32(LONG v) { return (v + 31) & ~31L; }
LONG AlignDown8(LONG v) { return v & ~7L; }

}  // namespace

int FindPaperRow(SHORT paperId) {
  for (int i = 0; i < int(sizeof(kPapers) / sizeof(kPapers[0])); ++i)
    if (kPapers[i].id == paperId) return i;
  return -1;
}

const PaperRow &PaperTableRow(int row) { return kPapers[row]; }

DWORD ComputeTwoUpScale(LONG w, LONG h, LONG *reduced) {
  if (w <= 0 || h <= 0) {
    *reduced = 0;
    return 0;
  }
  LONGLONG W = w, H = h;
  if (w < h) {
    LONGLONG r = W * W / H;
    if (r > H / 2) {
      *reduced = LONG(H / 2);
      return 2;
    }
    *reduced = LONG(r);
    return 1;
  }
  LONGLONG q = H * H / W;
  if (q > W / 2) {
    *reduced = LONG(W * W / (2 * H));
    return 3;
  }
  *reduced = h;
  return 4;
}

BOOL ComputePageGeometry(const DRVDEVMODE &dm, PdevSettings *s) {
  const DEVMODEW &d = dm.dmPublic;
  int row = FindPaperRow(d.dmPaperSize);
  s->paperId = d.dmPaperSize;
  if (row < 0) {
    s->paperWidth = TenthsMmToPixels(d.dmPaperWidth);
    s->paperHeight = TenthsMmToPixels(d.dmPaperLength);
    s->printableWidth = MmToPixels(d.dmPaperWidth / 10.0 - 10.0);
    s->printableHeight = MmToPixels(d.dmPaperLength / 10.0 - 10.0);
    s->paperCode = 0;
  } else {
    const PaperRow &p = kPapers[row];
    s->paperWidth = TenthsMmToPixels(p.width);
    s->paperHeight = TenthsMmToPixels(p.height);
    s->printableWidth = MmToPixels(p.width / 10.0 - 2.0 * p.margin);
    s->printableHeight = MmToPixels(p.height / 10.0 - 2.0 * p.margin);
    s->paperCode = s->feedOrientation == 2 && p.id == DMPAPER_A5 ? 18 : p.code;
  }
  if (s->printableWidth <= 0 || s->printableHeight <= 0) return FALSE;
  if (s->orientation == DMORIENT_LANDSCAPE) {
    std::swap(s->paperWidth, s->paperHeight);
    std::swap(s->printableWidth, s->printableHeight);
  }
  s->surfaceWidth = s->printableWidth;
  s->surfaceHeight = s->printableHeight;
  bool nup = s->pagesPerSheet == 2 || s->pagesPerSheet == 4 || s->pagesPerSheet == 9;
  if (s->pagesPerSheet == 2) {
    LONG reduced = 0;
    s->twoUpLayout = ComputeTwoUpScale(s->printableWidth, s->printableHeight, &reduced);
    s->scale = double(reduced) / s->printableWidth * 100.0;
  } else if (s->pagesPerSheet == 4) {
    s->scale = 50.0;
  } else if (s->pagesPerSheet == 9) {
    s->scale = 33.3333;
  }
  bool poster = s->posterFactor >= 2 && s->posterFactor <= 4;
  s->banding = (s->scale > 100.0 || poster) && !nup;
  if (!nup && s->scale >= 25.0 && s->scale < 100.0) {
    s->surfaceWidth = LONG(s->surfaceWidth * s->scale / 100.0);
    s->surfaceHeight = LONG(s->surfaceHeight * s->scale / 100.0);
  }
  if (s->scale != 100.0) {
    s->printableWidth = LONG(s->printableWidth * s->scale / 100.0);
    s->printableHeight = LONG(s->printableHeight * s->scale / 100.0);
  }
  if (nup) {
    s->printableWidth = AlignDown8(s->printableWidth);
    s->printableHeight = AlignDown8(s->printableHeight);
  } else {
    s->printableWidth = AlignUp32(s->printableWidth);
    s->printableHeight = AlignUp32(s->printableHeight);
  }
  s->surfaceWidth = AlignUp32(s->surfaceWidth);
  s->surfaceHeight = AlignUp32(s->surfaceHeight);
  s->sheetWidth = s->surfaceWidth;
  s->sheetHeight = s->surfaceHeight;
  return s->printableWidth > 0 && s->printableHeight > 0 && s->surfaceWidth > 0 && s->surfaceHeight > 0;
}
