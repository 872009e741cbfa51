// Icons and cursors as objects: the handle table, CreateIconIndirect, GetIconInfo, CopyIcon,
// DestroyIcon/DestroyCursor, and drawing them (DrawIcon, DrawIconEx) through their masks or
// their alpha channel.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "image_private.h"

namespace user32 {
namespace {

std::mutex g_iconsLock;
std::unordered_map<uintptr_t, std::shared_ptr<IconObject>> &Icons() {
  static auto *icons = new std::unordered_map<uintptr_t, std::shared_ptr<IconObject>>();
  return *icons;
}
// Icon handles lie apart from window and GDI handles.
uintptr_t g_nextIcon = 0x7F000000;

bool EraseIcon(HICON icon) {
  std::shared_ptr<IconObject> keep;
  {
    std::lock_guard<std::mutex> lock(g_iconsLock);
    auto it = Icons().find(reinterpret_cast<uintptr_t>(icon));
    if (it == Icons().end()) return false;
    if (it->second->shared) return true;
    keep = std::move(it->second);
    Icons().erase(it);
  }
  return true;
}

// A copy of a 1-bpp mask (rows of 1-bit pixels, 1 = transparent).
HBITMAP CopyMask(HBITMAP mask, int width, int height) {
  std::vector<uint32_t> pixels = ReadBitmapPixels(mask, width, height, nullptr);
  if (pixels.empty()) return nullptr;
  int stride = ((width + 15) / 16) * 2;
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFF)
        rows[static_cast<size_t>(y) * stride + x / 8] |= 0x80 >> (x % 8);
  return CreateMaskBitmap(width, height, rows, stride);
}

HBITMAP CopyColor(HBITMAP color, int width, int height, bool *hasAlpha) {
  int bpp = 0;
  std::vector<uint32_t> pixels = ReadBitmapPixels(color, width, height, &bpp);
  if (pixels.empty()) return nullptr;
  uint32_t *bits = nullptr;
  HBITMAP copy = CreateColorSection(width, height, &bits);
  if (!copy) return nullptr;
  bool alpha = false;
  for (size_t i = 0; i < pixels.size(); ++i) {
    bits[i] = pixels[i];
    if (pixels[i] >> 24) alpha = true;
  }
  *hasAlpha = bpp == 32 && alpha;
  return copy;
}

// Draws |bitmap| (from (sx, sy), sw x sh) into |dc| at x, y, w x h with |rop|.
void Blit(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy, int sw, int sh, DWORD rop) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (w == sw && h == sh) {
    BitBlt(dc, x, y, w, h, memory, sx, sy, rop);
  } else {
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, w, h, memory, sx, sy, sw, sh, rop);
    SetStretchBltMode(dc, mode);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Alpha icons blend their premultiplied pixels.
void BlendAlpha(HDC dc, int x, int y, int w, int h, const IconObject &icon) {
  uint32_t *bits = nullptr;
  HBITMAP premultiplied = CreateColorSection(icon.width, icon.height, &bits);
  if (!premultiplied) return;
  std::vector<uint32_t> pixels = ReadBitmapPixels(icon.color, icon.width, icon.height, nullptr);
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t p = pixels[i], a = p >> 24;
    uint32_t b = (p & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, r = ((p >> 16) & 0xFF) * a / 255;
    bits[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, premultiplied);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, w, h, memory, 0, 0, icon.width, icon.height, blend);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(premultiplied);
}

void DrawIconInto(HDC dc, int x, int y, int w, int h, const IconObject &icon, UINT flags) {
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
  bool mask = (flags & DI_MASK) != 0, image = (flags & DI_IMAGE) != 0;
  if (!icon.color) {
    // Monochrome: the AND mask above the XOR mask in one bitmap.
    if (mask) Blit(dc, x, y, w, h, icon.mask, 0, 0, icon.width, icon.height, image ? SRCAND : SRCCOPY);
    if (image) Blit(dc, x, y, w, h, icon.mask, 0, icon.height, icon.width, icon.height, mask ? SRCINVERT : SRCCOPY);
  } else if (icon.hasAlpha && mask && image) {
    BlendAlpha(dc, x, y, w, h, icon);
  } else {
    if (mask) Blit(dc, x, y, w, h, icon.mask, 0, 0, icon.width, icon.height, image ? SRCAND : SRCCOPY);
    if (image) Blit(dc, x, y, w, h, icon.color, 0, 0, icon.width, icon.height, mask ? SRCINVERT : SRCCOPY);
  }
  SetTextColor(dc, text);
  SetBkColor(dc, back);
}

}  // namespace

std::vector<uint32_t> ReadBitmapPixels(HBITMAP bitmap, int width, int height, int *bitsPerPixel) {
  BITMAP bm{};
  if (!GetObjectW(bitmap, sizeof(bm), &bm)) return {};
  if (bitsPerPixel) *bitsPerPixel = bm.bmBitsPixel;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(nullptr);
  int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != height) return {};
  return pixels;
}

IconObject::~IconObject() {
  if (color) DeleteObject(color);
  if (mask) DeleteObject(mask);
}

HICON InsertIcon(std::shared_ptr<IconObject> icon) {
  if (!icon) return nullptr;
  std::lock_guard<std::mutex> lock(g_iconsLock);
  auto &icons = Icons();
  uintptr_t value;
  do {
    value = g_nextIcon;
    g_nextIcon += 4;
    if (g_nextIcon >= 0x7FFFFFF0) g_nextIcon = 0x7F000000;
  } while (icons.count(value));
  icons.emplace(value, std::move(icon));
  return reinterpret_cast<HICON>(value);
}

std::shared_ptr<IconObject> LookupIcon(HICON icon) {
  std::lock_guard<std::mutex> lock(g_iconsLock);
  auto it = Icons().find(reinterpret_cast<uintptr_t>(icon));
  return it == Icons().end() ? nullptr : it->second;
}

SIZE IconSizeOf(HICON icon) {
  auto object = LookupIcon(icon);
  return object ? SIZE{object->width, object->height} : SIZE{0, 0};
}

HBITMAP CreateColorSection(int width, int height, uint32_t **bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void *pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bits) *bits = static_cast<uint32_t *>(pixels);
  if (bitmap && pixels) std::memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return bitmap;
}

HBITMAP CreateMaskBitmap(int width, int height, const std::vector<uint8_t> &rows, int stride) {
  // CreateBitmap takes rows padded to 16 bits.
  int padded = ((width + 15) / 16) * 2;
  std::vector<uint8_t> bits(static_cast<size_t>(padded) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y)
    std::memcpy(&bits[static_cast<size_t>(y) * padded], &rows[static_cast<size_t>(y) * stride],
                static_cast<size_t>(std::min(padded, stride)));
  return CreateBitmap(width, height, 1, 1, bits.data());
}

HICON IconFromArgb(int width, int height, const uint32_t *argb, bool isIcon, POINT hotspot, bool shared) {
  auto icon = std::make_shared<IconObject>();
  icon->isIcon = isIcon;
  icon->width = width;
  icon->height = height;
  icon->hotspot = hotspot;
  icon->shared = shared;
  icon->hasAlpha = true;
  uint32_t *bits = nullptr;
  icon->color = CreateColorSection(width, height, &bits);
  int stride = ((width + 31) / 32) * 4;
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  if (!icon->color) return nullptr;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = argb[static_cast<size_t>(y) * width + x];
      // Fully transparent pixels are black in the image and set in the mask.
      bits[static_cast<size_t>(y) * width + x] = (p >> 24) ? p : 0;
      if (!(p >> 24)) rows[static_cast<size_t>(y) * stride + x / 8] |= 0x80 >> (x % 8);
    }
  }
  icon->mask = CreateMaskBitmap(width, height, rows, stride);
  if (!icon->mask) return nullptr;
  return InsertIcon(icon);
}

}  // namespace user32

using namespace user32;

HICON WINAPI CreateIconIndirect(PICONINFO piconinfo) {
  if (!piconinfo || !piconinfo->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAP mask{};
  if (!GetObjectW(piconinfo->hbmMask, sizeof(mask), &mask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  icon->isIcon = piconinfo->fIcon != FALSE;
  icon->width = mask.bmWidth;
  icon->height = piconinfo->hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  if (piconinfo->hbmColor) {
    BITMAP color{};
    if (!GetObjectW(piconinfo->hbmColor, sizeof(color), &color)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    icon->width = color.bmWidth;
    icon->height = color.bmHeight;
    icon->color = CopyColor(piconinfo->hbmColor, icon->width, icon->height, &icon->hasAlpha);
    if (!icon->color) return nullptr;
    icon->mask = CopyMask(piconinfo->hbmMask, icon->width, icon->height);
  } else {
    icon->mask = CopyMask(piconinfo->hbmMask, mask.bmWidth, mask.bmHeight);
  }
  if (!icon->mask || icon->width <= 0 || icon->height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  icon->hotspot = icon->isIcon ? POINT{icon->width / 2, icon->height / 2}
                               : POINT{static_cast<LONG>(piconinfo->xHotspot), static_cast<LONG>(piconinfo->yHotspot)};
  return InsertIcon(icon);
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
  auto icon = LookupIcon(hIcon);
  if (!icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!piconinfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  piconinfo->fIcon = icon->isIcon;
  piconinfo->xHotspot = static_cast<DWORD>(icon->hotspot.x);
  piconinfo->yHotspot = static_cast<DWORD>(icon->hotspot.y);
  bool alpha = false;
  piconinfo->hbmColor = icon->color ? CopyColor(icon->color, icon->width, icon->height, &alpha) : nullptr;
  piconinfo->hbmMask = CopyMask(icon->mask, icon->width, icon->color ? icon->height : icon->height * 2);
  return TRUE;
}

HICON WINAPI CopyIcon(HICON hIcon) {
  ICONINFO info{};
  if (!GetIconInfo(hIcon, &info)) return nullptr;
  HICON copy = CreateIconIndirect(&info);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (copy) {
    auto from = LookupIcon(hIcon);
    auto to = LookupIcon(copy);
    if (from && to) to->hotspot = from->hotspot;
  }
  return copy;
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
  if (EraseIcon(hIcon)) return TRUE;
  SetLastError(ERROR_INVALID_CURSOR_HANDLE);
  return FALSE;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  auto icon = LookupIcon(hIcon);
  if (!icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!(diFlags & DI_NORMAL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int w = cxWidth, h = cyWidth;
  if (!w) w = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(icon->isIcon ? SM_CXICON : SM_CXCURSOR) : icon->width;
  if (!h) h = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(icon->isIcon ? SM_CYICON : SM_CYCURSOR) : icon->height;
  if (!hbrFlickerFreeDraw) {
    DrawIconInto(hdc, xLeft, yTop, w, h, *icon, diFlags);
    return TRUE;
  }
  // Drawn over the brush off-screen, then copied in one go.
  HDC memory = CreateCompatibleDC(hdc);
  HBITMAP buffer = CreateCompatibleBitmap(hdc, w, h);
  HGDIOBJ old = SelectObject(memory, buffer);
  RECT all{0, 0, w, h};
  FillRect(memory, &all, hbrFlickerFreeDraw);
  DrawIconInto(memory, 0, 0, w, h, *icon, diFlags);
  BitBlt(hdc, xLeft, yTop, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(buffer);
  DeleteDC(memory);
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}
