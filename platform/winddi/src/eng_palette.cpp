// Engine palettes (EngCreatePalette, EngDeletePalette, EngQueryPalette).
#include "engine_private.h"

namespace winddi {
namespace {

std::unordered_map<uintptr_t, std::unique_ptr<EngPalette>> &Palettes() {
  static auto *table = new std::unordered_map<uintptr_t, std::unique_ptr<EngPalette>>;
  return *table;
}
uintptr_t g_nextPalette = 0x7E000000;

}  // namespace

EngPalette *FindPalette(HPALETTE hpal) {
  auto it = Palettes().find(reinterpret_cast<uintptr_t>(hpal));
  return it == Palettes().end() ? nullptr : it->second.get();
}

}  // namespace winddi

using namespace winddi;

namespace winplat::ddi {
bool PaletteColors(HPALETTE hpal, std::vector<RGBQUAD> *colors) {
  std::lock_guard lock(EngineLock());
  EngPalette *pal = FindPalette(hpal);
  if (!pal || !colors || pal->mode != PAL_INDEXED) return false;
  colors->clear();
  for (ULONG c : pal->colors)
    colors->push_back(RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0});
  return true;
}
}  // namespace winplat::ddi

HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG *pulColors, FLONG flRed, FLONG flGreen,
                                   FLONG flBlue) {
  auto pal = std::make_unique<EngPalette>();
  pal->mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || cColors > 65536 || !pulColors) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      pal->colors.assign(pulColors, pulColors + cColors);
      for (ULONG &c : pal->colors) c &= 0x00FFFFFF;
      break;
    case PAL_BITFIELDS:
      if (!flRed || !flGreen || !flBlue || (flRed & flGreen) || (flRed & flBlue) || (flGreen & flBlue)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      pal->masks[0] = flRed;
      pal->masks[1] = flGreen;
      pal->masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
    case PAL_CMYK:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  std::lock_guard lock(EngineLock());
  uintptr_t h = g_nextPalette += 8;
  Palettes()[h] = std::move(pal);
  return reinterpret_cast<HPALETTE>(h);
}

BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
  std::lock_guard lock(EngineLock());
  if (!Palettes().erase(reinterpret_cast<uintptr_t>(hpal))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

ULONG APIENTRY EngQueryPalette(HPALETTE hpal, ULONG *piMode, ULONG cColors, ULONG *pulColors) {
  std::lock_guard lock(EngineLock());
  EngPalette *pal = FindPalette(hpal);
  if (!pal) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (piMode) *piMode = pal->mode;
  if (!pulColors) return static_cast<ULONG>(pal->colors.size());
  ULONG n = std::min<ULONG>(cColors, static_cast<ULONG>(pal->colors.size()));
  for (ULONG i = 0; i < n; ++i) pulColors[i] = pal->colors[i];
  return n;
}
