// Logical palettes, as far as 8-bit DIBs need them on a true-colour display.
#include <algorithm>

#include "gdi_private.h"

using namespace gdi32;

HPALETTE WINAPI CreatePalette(const LOGPALETTE *plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto palette = std::make_shared<PaletteObject>();
  palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(winplat::gdi::InsertGdiObject(palette));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  auto palette = Lookup<PaletteObject>(hPal, GdiKind::Palette);
  if (!palette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  GdiGuard guard(GdiLock());
  HGDIOBJ previous = dc->state.palette.handle;
  Select(dc->state.palette, hPal, palette);
  return static_cast<HPALETTE>(previous);
}

UINT WINAPI RealizePalette(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return GDI_ERROR;
  // A true-colour device maps every colour exactly: nothing to realise.
  return 0;
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto palette = Lookup<PaletteObject>(hpal, GdiKind::Palette);
  if (!palette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  GdiGuard guard(GdiLock());
  UINT size = static_cast<UINT>(palette->entries.size());
  if (!pPalEntries) return size;
  if (iStart >= size) return 0;
  UINT n = std::min(cEntries, size - iStart);
  std::copy_n(palette->entries.begin() + iStart, n, pPalEntries);
  return n;
}

UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY *pPalEntries) {
  auto palette = Lookup<PaletteObject>(hpal, GdiKind::Palette);
  if (!palette || !pPalEntries) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (palette->stock) return 0;
  GdiGuard guard(GdiLock());
  UINT size = static_cast<UINT>(palette->entries.size());
  if (iStart >= size) return 0;
  UINT n = std::min(cEntries, size - iStart);
  std::copy_n(pPalEntries, n, palette->entries.begin() + iStart);
  return n;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  GdiGuard guard(GdiLock());
  COLORREF rgb = dc->ResolveColor(color);
  Surface *s = dc->surface();
  if (!s || s->bitsPerPixel > 8) return rgb;
  return winplat::gdi::PixelToColor(*s, winplat::gdi::ColorToPixel(*s, rgb));
}
