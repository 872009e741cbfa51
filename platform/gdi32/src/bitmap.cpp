// Bitmaps: device bitmaps (CreateBitmap, CreateCompatibleBitmap), DIB sections, CreateDIBitmap,
// Get/SetBitmapBits and bitmap dimensions.
#include <algorithm>
#include <cstring>

#include "gdi_private.h"

namespace gdi32 {

// Device bitmaps keep word-aligned rows, as GetBitmapBits hands them out.
std::shared_ptr<BitmapObject> NewDeviceBitmap(int width, int height, int bitsPerPixel) {
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->surface = std::make_shared<Surface>();
  int64_t stride = ((int64_t{width} * bitsPerPixel + 15) / 16) * 2;
  if (stride > 0x7FFFFFFF) return nullptr;
  if (bitsPerPixel <= 8) bitmap->surface->palette = winplat::gdi::DefaultPalette(bitsPerPixel);
  if (!winplat::gdi::AllocateSurface(bitmap->surface.get(), width, height, bitsPerPixel, static_cast<int>(stride)))
    return nullptr;
  return bitmap;
}

std::shared_ptr<BitmapObject> NewDibSection(const winplat::gdi::DibInfo &dib) {
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->dibSection = true;
  bitmap->dibHeight = dib.topDown ? -dib.height : dib.height;
  bitmap->compression = dib.compression;
  bitmap->clrUsed = dib.bitsPerPixel <= 8 ? static_cast<DWORD>(dib.colors.size()) : 0;
  auto surface = std::make_shared<Surface>();
  surface->palette = dib.colors;
  if (dib.bitsPerPixel <= 8) surface->palette.resize(size_t{1} << dib.bitsPerPixel, RGBQUAD{0, 0, 0, 0});
  if (dib.compression == BI_BITFIELDS) {
    surface->redMask = dib.masks[0];
    surface->greenMask = dib.masks[1];
    surface->blueMask = dib.masks[2];
  }
  if (!winplat::gdi::AllocateSurface(surface.get(), dib.width, dib.height, dib.bitsPerPixel)) return nullptr;
  surface->bottomUp = !dib.topDown;
  bitmap->surface = surface;
  return bitmap;
}

HBITMAP InsertBitmap(std::shared_ptr<BitmapObject> bitmap) {
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HBITMAP handle = static_cast<HBITMAP>(winplat::gdi::InsertGdiObject(std::move(bitmap)));
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

std::shared_ptr<BitmapObject> LookupBitmap(HBITMAP hbm) {
  auto bitmap = Lookup<BitmapObject>(hbm, GdiKind::Bitmap);
  if (!bitmap) SetLastError(ERROR_INVALID_HANDLE);
  return bitmap;
}

}  // namespace gdi32

namespace winplat::gdi {

HBITMAP CreateBitmapFromDib(const DibInfo &dib, bool dibSection) {
  if (!dib.bits) return nullptr;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  std::shared_ptr<gdi32::BitmapObject> bitmap;
  if (dibSection) {
    bitmap = gdi32::NewDibSection(dib);
    if (!bitmap) return gdi32::InsertBitmap(nullptr);
    Surface &s = *bitmap->surface;
    std::memcpy(s.bits, dib.bits, std::min(dib.bitsSize, s.storage.size()));
    return gdi32::InsertBitmap(bitmap);
  }
  auto source = SurfaceFromDib(dib);
  if (!source) return gdi32::InsertBitmap(nullptr);
  bool blackAndWhite = dib.bitsPerPixel == 1 && dib.colors.size() == 2 &&
                       PixelToColor(*source, 0) == RGB(0, 0, 0) && PixelToColor(*source, 1) == RGB(255, 255, 255);
  int bpp = blackAndWhite ? 1 : 32;
  bitmap = gdi32::NewDeviceBitmap(dib.width, dib.height, bpp);
  if (!bitmap) return gdi32::InsertBitmap(nullptr);
  auto converted = ConvertSurface(*source, bpp, bitmap->surface->palette);
  if (!converted) return gdi32::InsertBitmap(nullptr);
  size_t rowBytes = static_cast<size_t>(std::min(converted->stride, bitmap->surface->stride));
  for (int y = 0; y < dib.height; ++y) std::memcpy(bitmap->surface->Row(y), converted->Row(y), rowBytes);
  return gdi32::InsertBitmap(bitmap);
}

std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP hbm) {
  auto bitmap = gdi32::Lookup<gdi32::BitmapObject>(hbm, GdiKind::Bitmap);
  return bitmap ? bitmap->surface : nullptr;
}

}  // namespace winplat::gdi

using namespace gdi32;

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *lpBits) {
  if (nWidth < 0 || nHeight < 0 || nPlanes > 32 || nBitCount > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (nWidth == 0 || nHeight == 0) return StockBitmap();
  UINT bits = nPlanes * nBitCount;
  int bpp = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
  auto bitmap = NewDeviceBitmap(nWidth, nHeight, bpp);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (lpBits) std::memcpy(bitmap->surface->bits, lpBits, bitmap->surface->storage.size());
  return InsertBitmap(bitmap);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP *pbm) {
  if (!pbm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (cx == 0 || cy == 0) return StockBitmap();
  std::shared_ptr<BitmapObject> bitmap;
  {
    GdiGuard guard(GdiLock());
    auto selected = dc->bitmap();
    if (selected && selected->dibSection) {
      // A DC holding a DIB section makes DIB sections of the same format.
      const Surface &s = *selected->surface;
      winplat::gdi::DibInfo dib;
      dib.width = cx;
      dib.height = cy;
      dib.topDown = selected->dibHeight < 0;
      dib.bitsPerPixel = s.bitsPerPixel;
      dib.compression = selected->compression;
      winplat::gdi::SurfaceMasks(s, dib.masks);
      dib.colors = s.palette;
      bitmap = NewDibSection(dib);
    } else {
      int bpp = selected ? selected->surface->bitsPerPixel : 32;
      bitmap = NewDeviceBitmap(cx, cy, bpp);
    }
  }
  return InsertBitmap(bitmap);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *pbmi, UINT usage, void **ppvBits, HANDLE hSection,
                                DWORD offset) {
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) || hSection) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  winplat::gdi::DibInfo dib;
  if (winplat::gdi::ParseBitmapInfo(pbmi, usage, nullptr, &dib) != winplat::gdi::DibError::kOk) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = NewDibSection(dib);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void *bits = bitmap->surface->bits;
  HBITMAP handle = InsertBitmap(bitmap);
  if (handle && ppvBits) *ppvBits = bits;
  return handle;
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *pbmih, DWORD flInit, const void *pjBits,
                              const BITMAPINFO *pbmi, UINT iUsage) {
  if (!pbmih) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LONG width, height;
  WORD bitCount;
  if (pbmih->biSize == sizeof(BITMAPCOREHEADER)) {
    const auto *core = reinterpret_cast<const BITMAPCOREHEADER *>(pbmih);
    width = core->bcWidth;
    height = core->bcHeight;
    bitCount = core->bcBitCount;
  } else if (pbmih->biSize >= sizeof(BITMAPINFOHEADER)) {
    width = pbmih->biWidth;
    height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    bitCount = pbmih->biBitCount;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Compatible with the DC's device: 32 bpp, or monochrome for a 1 bpp header on no DC.
  HBITMAP bitmap = (bitCount == 1 && !hdc) ? CreateBitmap(width, height, 1, 1, nullptr)
                                           : CreateBitmap(width, height, 1, 32, nullptr);
  if (!bitmap) return nullptr;
  if ((flInit & CBM_INIT) && pjBits && pbmi) {
    HDC screen = hdc ? hdc : CreateCompatibleDC(nullptr);
    int lines = SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pjBits, pbmi, iUsage);
    if (!hdc) DeleteDC(screen);
    if (!lines) {
      DeleteObject(bitmap);
      return nullptr;
    }
  }
  return bitmap;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  auto bitmap = LookupBitmap(hbit);
  if (!bitmap) return 0;
  GdiGuard guard(GdiLock());
  const Surface &s = *bitmap->surface;
  // Rows top-down, word aligned, as BITMAP.bmWidthBytes of a device bitmap says.
  LONG rowBytes = static_cast<LONG>(((int64_t{s.width} * s.bitsPerPixel + 15) / 16) * 2);
  int64_t total = int64_t{rowBytes} * s.height;
  if (!lpvBits) return static_cast<LONG>(std::min<int64_t>(total, 0x7FFFFFFF));
  if (cb <= 0) return 0;
  LONG rows = std::min<LONG>(s.height, cb / rowBytes);
  auto *out = static_cast<uint8_t *>(lpvBits);
  LONG copied = 0;
  size_t dataBytes = (static_cast<size_t>(s.width) * s.bitsPerPixel + 7) / 8;
  for (LONG y = 0; y < rows; ++y) {
    std::memset(out + copied, 0, static_cast<size_t>(rowBytes));
    std::memcpy(out + copied, s.Row(y), std::min<size_t>(dataBytes, static_cast<size_t>(rowBytes)));
    copied += rowBytes;
  }
  return copied;
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void *pvBits) {
  auto bitmap = LookupBitmap(hbm);
  if (!bitmap || !pvBits) return 0;
  GdiGuard guard(GdiLock());
  Surface &s = *bitmap->surface;
  LONG rowBytes = static_cast<LONG>(((int64_t{s.width} * s.bitsPerPixel + 15) / 16) * 2);
  LONG rows = std::min<LONG>(s.height, static_cast<LONG>(std::min<DWORD>(cb, 0x7FFFFFFF)) / rowBytes);
  const auto *in = static_cast<const uint8_t *>(pvBits);
  size_t dataBytes = (static_cast<size_t>(s.width) * s.bitsPerPixel + 7) / 8;
  for (LONG y = 0; y < rows; ++y)
    std::memcpy(s.Row(y), in + static_cast<size_t>(y) * rowBytes, std::min<size_t>(dataBytes, static_cast<size_t>(rowBytes)));
  return rows * rowBytes;
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  auto bitmap = LookupBitmap(hbit);
  if (!bitmap || !lpsize) return FALSE;
  GdiGuard guard(GdiLock());
  *lpsize = bitmap->dimension;
  return TRUE;
}

BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz) {
  auto bitmap = LookupBitmap(hbm);
  if (!bitmap) return FALSE;
  GdiGuard guard(GdiLock());
  if (lpsz) *lpsz = bitmap->dimension;
  bitmap->dimension = SIZE{w, h};
  return TRUE;
}
