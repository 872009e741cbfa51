// DIB pixels in and out: GetDIBits/SetDIBits, DIB colour tables, StretchDIBits/SetDIBitsToDevice.
#include <algorithm>
#include <cstring>

#include "gdi_private.h"
#include "pixel_translate.h"

using namespace gdi32;
using winplat::gdi::DibError;
using winplat::gdi::DibInfo;

namespace {

// A surface over pixels that belong to the caller (a DIB's rows as they are stored).
Surface ViewOf(const DibInfo &dib, const void *bits, int rows) {
  Surface view;
  view.width = dib.width;
  view.height = rows;
  view.bitsPerPixel = dib.bitsPerPixel;
  view.stride = dib.stride;
  view.bottomUp = !dib.topDown;
  view.bits = static_cast<uint8_t *>(const_cast<void *>(bits));
  view.palette = dib.colors;
  if (dib.bitsPerPixel <= 8 && view.palette.empty()) view.palette = winplat::gdi::DefaultPalette(dib.bitsPerPixel);
  if (dib.bitsPerPixel == 16 || dib.bitsPerPixel == 32) {
    view.redMask = dib.masks[0];
    view.greenMask = dib.masks[1];
    view.blueMask = dib.masks[2];
  }
  return view;
}

// Copies rows between two surfaces of equal width through the colour rules of |translator|.
void CopyRows(const winplat::gdi::PixelTranslator &translator, Surface &dest, int destRow, int sourceRow, int rows,
              int width) {
  std::vector<uint8_t> work(static_cast<size_t>(width) * winplat::gdi::WorkBytes(dest.bitsPerPixel));
  for (int i = 0; i < rows; ++i) {
    translator.Row(sourceRow + i, 0, nullptr, width, work.data());
    winplat::gdi::PackRow(dest, destRow + i, 0, width, work.data());
  }
}

// The colour table GetDIBits reports for a request of |bpp| bits from |bitmap|.
std::vector<RGBQUAD> ReportedColors(const BitmapObject &bitmap, int bpp) {
  const Surface &s = *bitmap.surface;
  if (s.bitsPerPixel == bpp && !s.palette.empty()) {
    std::vector<RGBQUAD> table = s.palette;
    table.resize(size_t{1} << bpp, RGBQUAD{0, 0, 0, 0});
    return table;
  }
  return winplat::gdi::DefaultPalette(bpp);
}

}  // namespace

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  auto bitmap = Lookup<BitmapObject>(hbm, GdiKind::Bitmap);
  if (!bitmap || !lpbmi || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  GdiGuard guard(GdiLock());
  const Surface &s = *bitmap->surface;
  BITMAPINFOHEADER &h = lpbmi->bmiHeader;
  bool core = h.biSize == sizeof(BITMAPCOREHEADER);
  if (!core && h.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!core && h.biBitCount == 0) {
    // Describe the bitmap.
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.bitsPerPixel);
    h.biCompression = (bitmap->dibSection && bitmap->compression == BI_BITFIELDS) ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(winplat::gdi::DibStride(s.width, s.bitsPerPixel) * s.height);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrUsed = h.biClrImportant = 0;
    return 1;
  }
  DibInfo request;
  if (winplat::gdi::ParseBitmapInfo(lpbmi, DIB_RGB_COLORS, lpvBits, &request) != DibError::kOk) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int bpp = request.bitsPerPixel;
  std::vector<RGBQUAD> colors;
  if (bpp <= 8) {
    colors = ReportedColors(*bitmap, bpp);
    for (size_t i = 0; i < colors.size(); ++i) {
      if (core) {
        auto *table = reinterpret_cast<RGBTRIPLE *>(reinterpret_cast<BYTE *>(lpbmi) + sizeof(BITMAPCOREHEADER));
        table[i] = RGBTRIPLE{colors[i].rgbBlue, colors[i].rgbGreen, colors[i].rgbRed};
      } else if (usage == DIB_PAL_COLORS) {
        reinterpret_cast<WORD *>(lpbmi->bmiColors)[i] = static_cast<WORD>(i);
      } else {
        lpbmi->bmiColors[i] = colors[i];
      }
    }
  } else if (!core && request.compression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) {
    std::memcpy(lpbmi->bmiColors, request.masks, sizeof(request.masks));
  }
  if (!core) {
    h.biSizeImage = static_cast<DWORD>(request.stride * request.height);
    h.biClrUsed = 0;
  }
  if (!lpvBits) return static_cast<int>(request.height);

  // Scan lines count from the bottom of a bottom-up request, from the top of a top-down one.
  if (start >= static_cast<UINT>(s.height)) return 0;
  int lines = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(s.height) - start));
  DibInfo out = request;
  out.colors = colors;
  Surface view = ViewOf(out, lpvBits, lines);
  int width = std::min(view.width, s.width);
  winplat::gdi::PixelTranslator translator(s, view, SourceColors{}, /*nearestMono=*/true);
  int firstBitmapRow = request.topDown ? static_cast<int>(start) : s.height - static_cast<int>(start) - lines;
  CopyRows(translator, view, 0, firstBitmapRow, lines, width);
  return lines;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void *lpBits, const BITMAPINFO *lpbmi,
                     UINT ColorUse) {
  auto bitmap = Lookup<BitmapObject>(hbm, GdiKind::Bitmap);
  if (!bitmap || !lpbmi || !lpBits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DibInfo dib;
  if (winplat::gdi::ParseBitmapInfo(lpbmi, ColorUse, lpBits, &dib) != DibError::kOk) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  GdiGuard guard(GdiLock());
  Surface &s = *bitmap->surface;
  int height = std::min(dib.height, s.height);
  if (start >= static_cast<UINT>(height)) return 0;
  int lines = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(height) - start));
  Surface view = ViewOf(dib, lpBits, lines);
  int width = std::min(view.width, s.width);
  winplat::gdi::PixelTranslator translator(view, s, SourceColors{}, /*nearestMono=*/true);
  int firstBitmapRow = dib.topDown ? static_cast<int>(start) : height - static_cast<int>(start) - lines;
  CopyRows(translator, s, firstBitmapRow, 0, lines, width);
  return lines;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD *prgbq) {
  auto dc = LookupDc(hdc);
  if (!dc || !prgbq) return 0;
  GdiGuard guard(GdiLock());
  auto bitmap = dc->bitmap();
  if (!bitmap || !bitmap->dibSection || bitmap->surface->bitsPerPixel > 8) return 0;
  const auto &palette = bitmap->surface->palette;
  if (iStart >= palette.size()) return 0;
  UINT n = std::min<UINT>(cEntries, static_cast<UINT>(palette.size()) - iStart);
  std::copy_n(palette.begin() + iStart, n, prgbq);
  return n;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD *prgbq) {
  auto dc = LookupDc(hdc);
  if (!dc || !prgbq) return 0;
  GdiGuard guard(GdiLock());
  auto bitmap = dc->bitmap();
  if (!bitmap || !bitmap->dibSection || bitmap->surface->bitsPerPixel > 8) return 0;
  auto &palette = bitmap->surface->palette;
  if (iStart >= palette.size()) return 0;
  UINT n = std::min<UINT>(cEntries, static_cast<UINT>(palette.size()) - iStart);
  std::copy_n(prgbq, n, palette.begin() + iStart);
  for (UINT i = 0; i < n; ++i) palette[iStart + i].rgbReserved = 0;
  return n;
}

namespace {

// Draws rows [top, top + height) x [left, left + width) of |view| (top-down coordinates) at a
// logical destination rectangle; negative extents flip.
bool DrawDib(DcObject &dc, int xd, int yd, int wd, int hd, const Surface &view, int left, int top, int width,
             int height, bool flipSourceX, bool flipSourceY, DWORD rop) {
  bool fx, fy;
  DcObject::BlitParams params;
  params.destRect = dc.RectToSurface(ExtentRect(xd, yd, wd, hd), &fx, &fy);
  if (dc.Mirrored() && ((dc.state.layout & LAYOUT_BITMAPORIENTATIONPRESERVED) || (rop & NOMIRRORBITMAP))) fx = !fx;
  params.source = &view;
  params.sourceRect = ExtentRect(left, top, width, height);
  params.mirrorX = fx != flipSourceX;
  params.mirrorY = fy != flipSourceY;
  params.colors.monochromeSource = false;
  params.rop = winplat::gdi::Rop3Index(rop);
  params.stretchMode = dc.state.stretchMode;
  BrushSpec brush;
  if (winplat::gdi::Rop3UsesPattern(params.rop)) {
    auto object = std::static_pointer_cast<BrushObject>(dc.state.brush.object);
    if (object) {
      brush = dc.SpecOfBrush(*object);
      params.brush = &brush;
    }
  }
  // A colour DIB drawn into a monochrome surface takes the nearest of black and white.
  Surface *target = dc.surface();
  if (target && target->bitsPerPixel == 1 && view.bitsPerPixel != 1) {
    auto mono = winplat::gdi::ConvertSurface(view, 1, target->palette);
    if (!mono) return false;
    params.source = mono.get();
    return dc.DeviceBlit(params);
  }
  return dc.DeviceBlit(params);
}

}  // namespace

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage,
                         DWORD rop) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  DibInfo dib;
  if (!lpbmi || winplat::gdi::ParseBitmapInfo(lpbmi, iUsage, lpBits, &dib) != DibError::kOk) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool usesSource = winplat::gdi::Rop3UsesSource(winplat::gdi::Rop3Index(rop));
  if (usesSource && !lpBits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!DestWidth || !DestHeight || !SrcWidth || !SrcHeight) return 0;
  GdiGuard guard(GdiLock());
  Surface view = ViewOf(dib, lpBits, dib.height);
  bool flipX = SrcWidth < 0, flipY = SrcHeight < 0;
  RECT src = ExtentRect(xSrc, ySrc, SrcWidth, SrcHeight);
  int left = std::min(src.left, src.right), width = std::abs(src.right - src.left);
  int y = std::min(src.top, src.bottom), height = std::abs(src.bottom - src.top);
  // A bottom-up DIB's source origin is its lower-left corner.
  int top = dib.topDown ? y : ClampCoord(int64_t{dib.height} - y - height);
  if (!DrawDib(*dc, xDest, yDest, DestWidth, DestHeight, view, left, top, width, height, flipX, flipY, rop)) return 0;
  return height;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void *lpvBits, const BITMAPINFO *lpbmi, UINT ColorUse) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  DibInfo dib;
  if (!lpbmi || !lpvBits || winplat::gdi::ParseBitmapInfo(lpbmi, ColorUse, lpvBits, &dib) != DibError::kOk) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (StartScan >= static_cast<UINT>(dib.height)) return 0;
  int lines = static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(dib.height) - StartScan));
  if (!w || !h || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return lines;
  GdiGuard guard(GdiLock());
  // The buffer holds |lines| scan lines from StartScan; in whole-DIB top-down rows they are
  // [bandTop, bandTop + lines).
  Surface view = ViewOf(dib, lpvBits, lines);
  int bandTop = dib.topDown ? static_cast<int>(StartScan) : dib.height - static_cast<int>(StartScan) - lines;
  int width = static_cast<int>(std::min<DWORD>(w, kCoordLimit)), height = static_cast<int>(std::min<DWORD>(h, kCoordLimit));
  int top = dib.topDown ? ClampCoord(ySrc) : ClampCoord(int64_t{dib.height} - ySrc - height);
  // Only the part of the source rectangle inside the band is drawn.
  int from = std::max(top, bandTop), to = std::min(ClampCoord(int64_t{top} + height), bandTop + lines);
  if (from >= to) return lines;
  int destTop = ClampCoord(int64_t{yDest} + (from - top));
  if (!DrawDib(*dc, xDest, destTop, width, to - from, view, xSrc, from - bandTop, width, to - from, false, false,
               SRCCOPY))
    return 0;
  return lines;
}
