// Brush, path, colour-translation and text objects handed between GDI and the driver.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine_private.h"

namespace winddi {
namespace {

std::unordered_set<EngBrush *> &Brushes() {
  static auto *table = new std::unordered_set<EngBrush *>;
  return *table;
}
std::unordered_set<EngPath *> &Paths() {
  static auto *table = new std::unordered_set<EngPath *>;
  return *table;
}
std::unordered_set<EngXlate *> &Xlates() {
  static auto *table = new std::unordered_set<EngXlate *>;
  return *table;
}

ULONG Packed(const RGBQUAD &q) { return (ULONG{q.rgbRed} << 16) | (ULONG{q.rgbGreen} << 8) | q.rgbBlue; }

}  // namespace

EngBrush *BrushOf(BRUSHOBJ *pbo) {
  auto *brush = reinterpret_cast<EngBrush *>(pbo);
  return Brushes().count(brush) ? brush : nullptr;
}

EngPath *PathOf(PATHOBJ *ppo) {
  auto *path = reinterpret_cast<EngPath *>(ppo);
  return Paths().count(path) ? path : nullptr;
}

EngXlate *XlateOf(XLATEOBJ *pxlo) {
  auto *xlate = reinterpret_cast<EngXlate *>(pxlo);
  return Xlates().count(xlate) ? xlate : nullptr;
}

void UseDestinationPalette(gdi::Surface *dest, XLATEOBJ *pxlo) {
  if (!dest || !pxlo || dest->bitsPerPixel > 8) return;
  std::lock_guard lock(EngineLock());
  EngXlate *xlate = XlateOf(pxlo);
  if (!xlate || xlate->destPalette.empty() || xlate->destPalette.size() > (size_t{1} << dest->bitsPerPixel)) return;
  dest->palette.clear();
  for (ULONG c : xlate->destPalette) dest->palette.push_back(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
}

void RegisterPath(EngPath *path) { Paths().insert(path); }
void UnregisterPath(EngPath *path) { Paths().erase(path); }

bool BrushSpecOf(BRUSHOBJ *pbo, const gdi::Surface &dest, gdi::BrushSpec *spec, gdi::DrawColors *colors) {
  *colors = gdi::DrawColors{};
  if (!pbo) return false;
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    spec->style = gdi::BrushSpec::Style::kSolid;
    spec->color = gdi::PixelToColor(dest, pbo->iSolidColor);
    return true;
  }
  std::lock_guard lock(EngineLock());
  EngBrush *brush = BrushOf(pbo);
  if (!brush) return false;
  *spec = brush->spec;
  *colors = brush->colors;
  return true;
}

uint8_t MixToRop3(MIX mix) { return gdi::Rop2ToRop3(static_cast<int>(mix & 0xFF)); }

}  // namespace winddi

using namespace winddi;

namespace winplat::ddi {

BRUSHOBJ *CreateBrush(const gdi::BrushSpec &spec, const gdi::DrawColors &colors, SURFOBJ *target) {
  auto *brush = new EngBrush;
  brush->spec = spec;
  brush->colors = colors;
  brush->target = target;
  brush->bo.iSolidColor = 0xFFFFFFFF;
  bool halftone = false;
  HDEV hdev = nullptr;
  {
    std::lock_guard lock(EngineLock());
    EngSurface *s = SurfaceOf(target);
    EngDevice *device = s ? FindDevice(s->so.hdev) : nullptr;
    halftone = device && device->grayHalftone;
    hdev = s ? s->so.hdev : nullptr;
  }
  if (spec.style == gdi::BrushSpec::Style::kSolid && halftone) {
    brush->bo.iSolidColor = DeviceColor(hdev, spec.color);
  } else if (spec.style == gdi::BrushSpec::Style::kSolid) {
    if (auto pixels = PixelsOf(target)) {
      brush->bo.iSolidColor = gdi::ColorToPixel(*pixels, spec.color);
    } else {
      std::lock_guard lock(EngineLock());
      EngSurface *s = SurfaceOf(target);
      gdi::Surface probe;
      probe.bitsPerPixel = s ? FormatBits(s->so.iBitmapFormat) : 32;
      if (probe.bitsPerPixel == 0) probe.bitsPerPixel = 32;
      if (s) probe.palette = SurfacePalette(*s);
      brush->bo.iSolidColor = gdi::ColorToPixel(probe, spec.color);
    }
  }
  std::lock_guard lock(EngineLock());
  Brushes().insert(brush);
  return &brush->bo;
}

void DeleteBrush(BRUSHOBJ *pbo) {
  std::lock_guard lock(EngineLock());
  EngBrush *brush = BrushOf(pbo);
  if (!brush) return;
  Brushes().erase(brush);
  delete brush;
}

}  // namespace winplat::ddi

PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ *pbo, ULONG cj) {
  std::lock_guard lock(EngineLock());
  EngBrush *brush = BrushOf(pbo);
  if (!brush || cj == 0 || cj > (64u << 20)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    brush->realization.assign(cj, 0);
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return brush->realization.data();
}

PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ *pbo) {
  if (!pbo) return nullptr;
  if (pbo->pvRbrush) return pbo->pvRbrush;
  EngBrush *brush;
  PFN_DrvRealizeBrush realize = nullptr;
  SURFOBJ *target = nullptr;
  {
    std::lock_guard lock(EngineLock());
    brush = BrushOf(pbo);
    if (!brush || brush->realizeTried || brush->spec.style != gdi::BrushSpec::Style::kPattern) return nullptr;
    brush->realizeTried = true;
    target = brush->target;
    EngSurface *s = SurfaceOf(target);
    EngDevice *device = s ? FindDevice(s->so.hdev) : nullptr;
    if (device && device->info.hook) realize = reinterpret_cast<PFN_DrvRealizeBrush>(device->info.hook(INDEX_DrvRealizeBrush));
  }
  if (!realize || !brush->spec.pattern) return nullptr;
  // The pattern as an engine bitmap the driver can read.
  const gdi::Surface &pat = *brush->spec.pattern;
  ULONG format = pat.bitsPerPixel == 1 ? BMF_1BPP : pat.bitsPerPixel == 4 ? BMF_4BPP : pat.bitsPerPixel == 8 ? BMF_8BPP
                 : pat.bitsPerPixel == 16 ? BMF_16BPP : pat.bitsPerPixel == 24 ? BMF_24BPP : BMF_32BPP;
  HBITMAP bm = EngCreateBitmap(SIZEL{pat.width, pat.height}, pat.stride, format, BMF_TOPDOWN, nullptr);
  if (!bm) return nullptr;
  SURFOBJ *pso = EngLockSurface(reinterpret_cast<HSURF>(bm));
  for (int y = 0; y < pat.height; ++y)
    memcpy(static_cast<uint8_t *>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta, pat.Row(y),
           static_cast<size_t>(pat.stride));
  BOOL ok = realize(pbo, target, pso, nullptr, nullptr, 0xFFFFFFFF);
  EngUnlockSurface(pso);
  EngDeleteSurface(reinterpret_cast<HSURF>(bm));
  if (!ok) return nullptr;
  std::lock_guard lock(EngineLock());
  if (!brush->realization.empty()) pbo->pvRbrush = brush->realization.data();
  return pbo->pvRbrush;
}

ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ *pbo) {
  if (!pbo) return 0xFFFFFFFF;
  std::lock_guard lock(EngineLock());
  EngBrush *brush = BrushOf(pbo);
  if (brush && brush->spec.style == gdi::BrushSpec::Style::kSolid) return brush->spec.color;
  return pbo->iSolidColor;
}

ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ *pxlo, ULONG iColor) {
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
  return iColor;
}

ULONG *APIENTRY XLATEOBJ_piVector(XLATEOBJ *pxlo) {
  return pxlo && (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr;
}

// The palettes of GDI's translations; a translation the engine did not make has none.
ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ *pxlo, ULONG iPal, ULONG cPal, ULONG *pPal) {
  std::lock_guard lock(EngineLock());
  EngXlate *xlate = XlateOf(pxlo);
  if (!xlate || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const std::vector<ULONG> &palette = iPal == XO_SRCPALETTE ? xlate->sourcePalette : xlate->destPalette;
  if (!pPal) return static_cast<ULONG>(palette.size());
  ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(palette.size()));
  std::copy_n(palette.begin(), n, pPal);
  return n;
}

namespace winplat::ddi {

XLATEOBJ *CreateXlate(const std::vector<RGBQUAD> &source, const std::vector<RGBQUAD> &dest) {
  auto *xlate = new EngXlate;
  for (const RGBQUAD &q : source) xlate->sourcePalette.push_back(Packed(q));
  for (const RGBQUAD &q : dest) xlate->destPalette.push_back(Packed(q));
  xlate->xo.iSrcType = static_cast<USHORT>(source.empty() ? PAL_BGR : PAL_INDEXED);
  xlate->xo.iDstType = static_cast<USHORT>(PAL_INDEXED);
  if (!source.empty()) {
    for (const RGBQUAD &q : source)
      xlate->table.push_back(dest.empty() ? 0 : static_cast<ULONG>(gdi::NearestPaletteIndex(dest, RGB(q.rgbRed, q.rgbGreen, q.rgbBlue))));
    xlate->xo.flXlate = XO_TABLE;
    xlate->xo.cEntries = static_cast<ULONG>(xlate->table.size());
    xlate->xo.pulXlate = xlate->table.data();
  }
  std::lock_guard lock(EngineLock());
  Xlates().insert(xlate);
  return &xlate->xo;
}

void DeleteXlate(XLATEOBJ *pxlo) {
  std::lock_guard lock(EngineLock());
  EngXlate *xlate = XlateOf(pxlo);
  if (!xlate) return;
  Xlates().erase(xlate);
  delete xlate;
}

}  // namespace winplat::ddi
