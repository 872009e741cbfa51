// Bitmaps from resources and .bmp files, the resource and file readers, and DIB pixels.
#include <cstring>

#include "image_private.h"

namespace user32 {

using winplat::gdi::DibError;
using winplat::gdi::DibInfo;

namespace {

constexpr DWORD kMaxImageFile = 64u << 20;

// A BITMAPINFO for a parsed DIB (colour table or masks included).
std::vector<BYTE> InfoOf(const DibInfo &d) {
  size_t colors = d.bitsPerPixel <= 8 ? d.colors.size() : 0;
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 12 + colors * sizeof(RGBQUAD), 0);
  auto *h = reinterpret_cast<BITMAPINFOHEADER *>(info.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = d.width;
  h->biHeight = d.topDown ? -d.height : d.height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(d.bitsPerPixel);
  h->biCompression = d.compression;
  h->biClrUsed = static_cast<DWORD>(colors);
  h->biXPelsPerMeter = d.xPelsPerMeter;
  h->biYPelsPerMeter = d.yPelsPerMeter;
  BYTE *after = info.data() + sizeof(BITMAPINFOHEADER);
  if (d.compression == BI_BITFIELDS) {
    std::memcpy(after, d.masks, 12);
  } else {
    info.resize(info.size() - 12);
    if (colors) std::memcpy(after, d.colors.data(), colors * sizeof(RGBQUAD));
  }
  return info;
}

void ReplaceColor(DibInfo &d, RGBQUAD from, COLORREF to) {
  for (RGBQUAD &c : d.colors) {
    if (c.rgbRed == from.rgbRed && c.rgbGreen == from.rgbGreen && c.rgbBlue == from.rgbBlue)
      c = RGBQUAD{GetBValue(to), GetGValue(to), GetRValue(to), 0};
  }
}

// LR_LOADTRANSPARENT and LR_LOADMAP3DCOLORS change the colour table.
void AdjustColors(DibInfo &d, UINT flags) {
  if (d.bitsPerPixel > 8 || d.colors.empty()) return;
  if (flags & LR_LOADMAP3DCOLORS) {
    ReplaceColor(d, RGBQUAD{128, 128, 128, 0}, GetSysColor(COLOR_3DSHADOW));
    ReplaceColor(d, RGBQUAD{192, 192, 192, 0}, GetSysColor(COLOR_3DFACE));
    ReplaceColor(d, RGBQUAD{223, 223, 223, 0}, GetSysColor(COLOR_3DLIGHT));
  }
  if (flags & LR_LOADTRANSPARENT) {
    const uint8_t *first = d.bits + static_cast<ptrdiff_t>(d.topDown ? 0 : d.height - 1) * d.stride;
    size_t index = d.bitsPerPixel == 8 ? first[0] : d.bitsPerPixel == 4 ? first[0] >> 4 : first[0] >> 7;
    COLORREF window = GetSysColor(COLOR_WINDOW);
    if (index < d.colors.size()) d.colors[index] = RGBQUAD{GetBValue(window), GetGValue(window), GetRValue(window), 0};
  }
}

HBITMAP BitmapFromDib(const DibInfo &d, int cx, int cy, UINT flags) {
  std::vector<BYTE> info = InfoOf(d);
  auto *bmi = reinterpret_cast<BITMAPINFO *>(info.data());
  int width = cx > 0 ? cx : d.width, height = cy > 0 ? cy : d.height;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = nullptr;
  if (flags & LR_CREATEDIBSECTION) {
    std::vector<BYTE> target = info;
    auto *th = reinterpret_cast<BITMAPINFOHEADER *>(target.data());
    th->biWidth = width;
    th->biHeight = d.topDown ? -height : height;
    void *bits = nullptr;
    bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO *>(target.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && width == d.width && height == d.height) {
      std::memcpy(bits, d.bits, d.bitsSize);
      ReleaseDC(nullptr, screen);
      return bitmap;
    }
  } else if (flags & LR_MONOCHROME) {
    bitmap = CreateBitmap(width, height, 1, 1, nullptr);
  } else {
    bitmap = CreateCompatibleBitmap(screen, width, height);
  }
  if (bitmap) {
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SetStretchBltMode(memory, COLORONCOLOR);
    StretchDIBits(memory, 0, 0, width, height, 0, 0, d.width, d.height, d.bits, bmi, DIB_RGB_COLORS, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

const BYTE *ResourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, DWORD *size) {
  HRSRC res = FindResourceW(instance, name, type);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(instance, res);
  const BYTE *bytes = data ? static_cast<const BYTE *>(LockResource(data)) : nullptr;
  if (bytes) *size = SizeofResource(instance, res);
  return bytes;
}

bool ReadWholeFile(LPCWSTR path, std::vector<BYTE> *out) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxImageFile;
  if (ok) {
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out->empty() ||
         (ReadFile(file, out->data(), static_cast<DWORD>(out->size()), &got, nullptr) && got == out->size());
  } else {
    SetLastError(ERROR_INVALID_DATA);
  }
  CloseHandle(file);
  return ok;
}

// The pixel at (x, y), y counted from the top, as 0xAARRGGBB (alpha 0 unless the DIB has one).
uint32_t DibPixel(const DibInfo &d, int x, int y) {
  int row = d.topDown ? y : d.height - 1 - y;
  const uint8_t *p = d.bits + static_cast<ptrdiff_t>(row) * d.stride;
  auto fromColor = [&](size_t index) -> uint32_t {
    if (index >= d.colors.size()) return 0;
    const RGBQUAD &c = d.colors[index];
    return (static_cast<uint32_t>(c.rgbRed) << 16) | (c.rgbGreen << 8) | c.rgbBlue;
  };
  auto fromMasks = [&](uint32_t v) -> uint32_t {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
      uint32_t m = d.masks[i];
      if (!m) continue;
      int shift = 0;
      while (!((m >> shift) & 1)) ++shift;
      uint32_t max = m >> shift, value = (v & m) >> shift;
      out |= (value * 255 / max) << (16 - 8 * i);
    }
    return out;
  };
  switch (d.bitsPerPixel) {
    case 1: return fromColor((p[x / 8] >> (7 - x % 8)) & 1);
    case 4: return fromColor((p[x / 2] >> ((x % 2) ? 0 : 4)) & 0xF);
    case 8: return fromColor(p[x]);
    case 16: return fromMasks(static_cast<uint32_t>(p[2 * x] | (p[2 * x + 1] << 8)));
    case 24: return (static_cast<uint32_t>(p[3 * x + 2]) << 16) | (p[3 * x + 1] << 8) | p[3 * x];
    case 32: {
      uint32_t v = LeDword(p + 4 * x);
      if (d.compression == BI_BITFIELDS) return fromMasks(v) | (v & 0xFF000000);
      return v;
    }
    default: return 0;
  }
}

bool SetDibError(DibError e) {
  if (e == DibError::kOk) return true;
  SetLastError(e == DibError::kTooLarge ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
  return false;
}

HBITMAP LoadBitmapImage(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags) {
  DibInfo dib;
  std::vector<BYTE> file;
  if (flags & LR_LOADFROMFILE) {
    if (!ReadWholeFile(name, &file)) return nullptr;
    if (!SetDibError(winplat::gdi::ParseBmpFile(file.data(), file.size(), &dib))) return nullptr;
  } else {
    DWORD size = 0;
    const BYTE *bytes = ResourceBytes(instance, name, RT_BITMAP, &size);
    if (!bytes) return nullptr;
    if (!SetDibError(winplat::gdi::ParseDib(bytes, size, &dib))) return nullptr;
  }
  AdjustColors(dib, flags);
  return BitmapFromDib(dib, cx, cy, flags);
}

}  // namespace user32
