// Loading images: LoadImageW, LoadBitmapW, LoadIconW, LoadCursorW and CopyImage; icon and
// cursor groups, .ico and .cur files, CreateIconFromResourceEx, the system icons and cursors,
// and the shared-image cache.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "image_private.h"
#include "winplat/gdi.h"
#include "winplat/text.h"

namespace user32 {
namespace {

using winplat::gdi::DibError;
using winplat::gdi::DibInfo;

// ---- Icons and cursors -----------------------------------------------------------------------

struct DirectoryEntry {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  WORD id = 0;         // resource groups
  DWORD size = 0;      // files
  DWORD offset = 0;    // files
  POINT hotspot{0, 0};  // cursor files
};

// The entry closest to the wanted size, then the deepest colours not over the display's.
int ChooseEntry(const std::vector<DirectoryEntry> &entries, int cx, int cy, UINT flags) {
  int best = -1;
  int64_t bestScore = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry &e = entries[i];
    int bits = e.bitCount ? e.bitCount : 32;
    if (flags & LR_MONOCHROME) bits = bits == 1 ? 32 : 1;
    int64_t diff = std::abs(e.width - cx) + std::abs(e.height - cy);
    // Smaller is better: the size first, a larger image before a smaller one, then depth.
    int64_t score = diff * 1000 + (e.width < cx ? 100 : 0) + (32 - std::min(bits, 32));
    if (best < 0 || score < bestScore) {
      best = static_cast<int>(i);
      bestScore = score;
    }
  }
  return best;
}

std::vector<DirectoryEntry> ReadGroup(const BYTE *bytes, size_t size, bool icon) {
  std::vector<DirectoryEntry> entries;
  if (size < 6 || LeWord(bytes) != 0 || LeWord(bytes + 2) != (icon ? 1 : 2)) return entries;
  size_t count = LeWord(bytes + 4);
  if (size < 6 + count * 14) return entries;
  for (size_t i = 0; i < count; ++i) {
    const BYTE *e = bytes + 6 + i * 14;
    DirectoryEntry d;
    if (icon) {
      d.width = e[0] ? e[0] : 256;
      d.height = e[1] ? e[1] : 256;
      d.bitCount = LeWord(e + 6);
    } else {
      d.width = LeWord(e);
      d.height = LeWord(e + 2) / 2;
      d.bitCount = LeWord(e + 6);
    }
    d.size = LeDword(e + 8);
    d.id = LeWord(e + 12);
    entries.push_back(d);
  }
  return entries;
}

std::vector<DirectoryEntry> ReadIconFile(const std::vector<BYTE> &file, bool icon) {
  std::vector<DirectoryEntry> entries;
  if (file.size() < 6 || LeWord(file.data()) != 0 || LeWord(file.data() + 2) != (icon ? 1 : 2)) return entries;
  size_t count = LeWord(file.data() + 4);
  if (file.size() < 6 + count * 16) return entries;
  for (size_t i = 0; i < count; ++i) {
    const BYTE *e = file.data() + 6 + i * 16;
    DirectoryEntry d;
    d.width = e[0] ? e[0] : 256;
    d.height = e[1] ? e[1] : 256;
    if (icon) d.bitCount = LeWord(e + 6);
    else d.hotspot = POINT{LeWord(e + 4), LeWord(e + 6)};
    d.size = LeDword(e + 8);
    d.offset = LeDword(e + 12);
    if (d.offset > file.size() || d.size > file.size() - d.offset) continue;
    entries.push_back(d);
  }
  return entries;
}

SIZE WantedSize(bool icon, int cx, int cy, UINT flags) {
  if (!cx && (flags & LR_DEFAULTSIZE)) cx = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
  if (!cy && (flags & LR_DEFAULTSIZE)) cy = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
  return SIZE{cx, cy};
}

HICON LoadIconResource(HINSTANCE instance, LPCWSTR name, bool icon, int cx, int cy, UINT flags) {
  DWORD size = 0;
  const BYTE *group = ResourceBytes(instance, name, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR, &size);
  if (!group) return nullptr;
  std::vector<DirectoryEntry> entries = ReadGroup(group, size, icon);
  SIZE wanted = WantedSize(icon, cx, cy, flags);
  int choice = ChooseEntry(entries, wanted.cx ? wanted.cx : GetSystemMetrics(SM_CXICON),
                           wanted.cy ? wanted.cy : GetSystemMetrics(SM_CYICON), flags);
  if (choice < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  DWORD imageSize = 0;
  const BYTE *image = ResourceBytes(instance, MAKEINTRESOURCEW(entries[static_cast<size_t>(choice)].id),
                                    icon ? RT_ICON : RT_CURSOR, &imageSize);
  if (!image) return nullptr;
  return CreateIconFromResourceEx(const_cast<PBYTE>(image), imageSize, icon, 0x00030000, wanted.cx, wanted.cy, flags);
}

HICON LoadIconFile(LPCWSTR path, bool icon, int cx, int cy, UINT flags) {
  std::vector<BYTE> file;
  if (!ReadWholeFile(path, &file)) return nullptr;
  std::vector<DirectoryEntry> entries = ReadIconFile(file, icon);
  SIZE wanted = WantedSize(icon, cx, cy, flags);
  int choice = ChooseEntry(entries, wanted.cx ? wanted.cx : GetSystemMetrics(SM_CXICON),
                           wanted.cy ? wanted.cy : GetSystemMetrics(SM_CYICON), flags);
  if (choice < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const DirectoryEntry &e = entries[static_cast<size_t>(choice)];
  // RT_CURSOR data starts with the hotspot. (One allocation: GCC 12 at -O2 misreads a
  // push_back followed by a range insert as an overflow.)
  size_t head = icon ? 0 : 4;
  std::vector<BYTE> image(head + e.size);
  if (!icon) {
    image[0] = static_cast<BYTE>(e.hotspot.x);
    image[1] = static_cast<BYTE>(e.hotspot.x >> 8);
    image[2] = static_cast<BYTE>(e.hotspot.y);
    image[3] = static_cast<BYTE>(e.hotspot.y >> 8);
  }
  if (e.size) std::memcpy(image.data() + head, file.data() + e.offset, e.size);
  return CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), icon, 0x00030000, wanted.cx,
                                  wanted.cy, flags);
}

// ---- The shared-image cache ----------------------------------------------------------------

using CacheKey = std::tuple<HINSTANCE, std::u16string, WORD, UINT, int, int, UINT>;
std::mutex g_cacheLock;
std::map<CacheKey, HANDLE> &Cache() {
  static auto *cache = new std::map<CacheKey, HANDLE>();
  return *cache;
}

CacheKey KeyOf(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  std::u16string text = IS_INTRESOURCE(name) ? std::u16string() : winplat::Upcase(name);
  WORD ordinal = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : 0;
  return CacheKey{instance, text, ordinal, type, cx, cy, flags & ~LR_SHARED};
}

HANDLE LoadUncached(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  bool icon = type == IMAGE_ICON;
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmapImage(instance, name, cx, cy, flags);
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      if (flags & LR_LOADFROMFILE) return LoadIconFile(name, icon, cx, cy, flags);
      if (!instance && IS_INTRESOURCE(name)) {
        WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        HICON system = icon ? SystemIcon(id, cx ? cx : GetSystemMetrics(SM_CXICON)) : SystemCursor(id);
        if (!system) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return system;
      }
      return LoadIconResource(instance, name, icon, cx, cy, flags);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

}  // namespace
}  // namespace user32

using namespace user32;

HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!(fuLoad & LR_SHARED) || (fuLoad & LR_LOADFROMFILE)) {
    HANDLE h = LoadUncached(hInst, name, type, cx, cy, fuLoad);
    if (h && (fuLoad & LR_SHARED) && type != IMAGE_BITMAP)
      if (auto icon = LookupIcon(static_cast<HICON>(h))) icon->shared = true;
    return h;
  }
  CacheKey key = KeyOf(hInst, name, type, cx, cy, fuLoad);
  {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = Cache().find(key);
    if (it != Cache().end()) return it->second;
  }
  HANDLE h = LoadUncached(hInst, name, type, cx, cy, fuLoad);
  if (!h) return nullptr;
  if (type != IMAGE_BITMAP)
    if (auto icon = LookupIcon(static_cast<HICON>(h))) icon->shared = true;
  std::lock_guard<std::mutex> lock(g_cacheLock);
  auto inserted = Cache().emplace(key, h);
  return inserted.first->second;
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  if (!hInstance) {
    // The OBM_* system bitmaps are not provided.
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HBITMAP>(LoadImageW(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0));
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  return static_cast<HICON>(LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  return static_cast<HCURSOR>(LoadImageW(hInstance, lpCursorName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HCURSOR WINAPI LoadCursorFromFileW(LPCWSTR lpFileName) {
  return static_cast<HCURSOR>(LoadImageW(nullptr, lpFileName, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
}

int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT Flags) {
  if (!presbits) return 0;
  // The directory carries its own count; it is read as the loader lays it out.
  size_t size = 6 + static_cast<size_t>(LeWord(presbits + 4)) * 14;
  std::vector<DirectoryEntry> entries = ReadGroup(presbits, size, fIcon != FALSE);
  SIZE wanted = WantedSize(fIcon != FALSE, cxDesired, cyDesired, Flags | LR_DEFAULTSIZE);
  int choice = ChooseEntry(entries, wanted.cx, wanted.cy, Flags);
  return choice < 0 ? 0 : entries[static_cast<size_t>(choice)].id;
}

HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                                      int cyDesired, UINT Flags) {
  if (!presbits || dwResSize < 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  POINT hotspot{0, 0};
  const BYTE *bytes = presbits;
  size_t size = dwResSize;
  if (!fIcon) {
    hotspot = POINT{LeWord(bytes), LeWord(bytes + 2)};
    bytes += 4;
    size -= 4;
  }
  if (size < sizeof(BITMAPINFOHEADER) || LeDword(bytes) < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The header counts the XOR image and the AND mask together; the XOR image alone is a DIB.
  std::vector<BYTE> header(bytes, bytes + size);
  int32_t height = static_cast<int32_t>(LeDword(bytes + 8));
  int32_t half = height / 2;
  header[8] = static_cast<BYTE>(half);
  header[9] = static_cast<BYTE>(half >> 8);
  header[10] = static_cast<BYTE>(half >> 16);
  header[11] = static_cast<BYTE>(half >> 24);
  std::memset(&header[20], 0, 4);  // biSizeImage
  DibInfo xorImage;
  if (height <= 0 || !SetDibError(winplat::gdi::ParseDib(header.data(), header.size(), &xorImage))) {
    if (height <= 0) SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int w = xorImage.width, h = xorImage.height;
  int maskStride = ((w + 31) / 32) * 4;
  size_t maskAt = xorImage.bitsOffset + xorImage.bitsSize;
  if (maskAt > size || static_cast<size_t>(maskStride) * h > size - maskAt) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const BYTE *maskBits = header.data() + maskAt;  // bottom-up like the image

  SIZE wanted = WantedSize(fIcon != FALSE, cxDesired, cyDesired, Flags);
  int outW = wanted.cx > 0 ? wanted.cx : w, outH = wanted.cy > 0 ? wanted.cy : h;
  auto icon = std::make_shared<IconObject>();
  icon->isIcon = fIcon != FALSE;
  icon->width = outW;
  icon->height = outH;
  icon->hotspot = fIcon ? POINT{outW / 2, outH / 2} : POINT{hotspot.x * outW / w, hotspot.y * outH / h};
  uint32_t *bits = nullptr;
  icon->color = CreateColorSection(outW, outH, &bits);
  if (!icon->color) return nullptr;
  int outStride = ((outW + 31) / 32) * 4;
  std::vector<uint8_t> rows(static_cast<size_t>(outStride) * static_cast<size_t>(outH), 0);
  bool alpha = false;
  for (int y = 0; y < outH; ++y) {
    int sy = y * h / outH;
    const BYTE *maskRow = maskBits + static_cast<ptrdiff_t>(xorImage.topDown ? sy : h - 1 - sy) * maskStride;
    for (int x = 0; x < outW; ++x) {
      int sx = x * w / outW;
      uint32_t pixel = DibPixel(xorImage, sx, sy);
      bits[static_cast<size_t>(y) * outW + x] = pixel;
      if (xorImage.bitsPerPixel == 32 && (pixel >> 24)) alpha = true;
      if ((maskRow[sx / 8] >> (7 - sx % 8)) & 1) rows[static_cast<size_t>(y) * outStride + x / 8] |= 0x80 >> (x % 8);
    }
  }
  icon->hasAlpha = alpha;
  if (!alpha) {
    // Without an alpha channel the pixels are opaque; the mask decides.
    for (int i = 0; i < outW * outH; ++i) bits[i] |= 0xFF000000;
  }
  icon->mask = CreateMaskBitmap(outW, outH, rows, outStride);
  if (!icon->mask) return nullptr;
  return InsertIcon(icon);
}

HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
  if (!h) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE copy = nullptr;
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (!GetObjectW(h, sizeof(bm), &bm)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    int width = cx > 0 ? cx : bm.bmWidth, height = cy > 0 ? cy : bm.bmHeight;
    if ((flags & LR_COPYRETURNORG) && width == bm.bmWidth && height == bm.bmHeight) return h;
    HDC screen = GetDC(nullptr);
    HBITMAP target;
    if (flags & LR_MONOCHROME) {
      target = CreateBitmap(width, height, 1, 1, nullptr);
    } else if (flags & LR_CREATEDIBSECTION) {
      uint32_t *bits = nullptr;
      target = CreateColorSection(width, height, &bits);
    } else {
      target = CreateCompatibleBitmap(screen, width, height);
    }
    if (target) {
      HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
      HGDIOBJ oldFrom = SelectObject(from, h), oldTo = SelectObject(to, target);
      SetStretchBltMode(to, COLORONCOLOR);
      StretchBlt(to, 0, 0, width, height, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      SelectObject(from, oldFrom);
      SelectObject(to, oldTo);
      DeleteDC(from);
      DeleteDC(to);
    }
    ReleaseDC(nullptr, screen);
    copy = target;
    if (copy && (flags & LR_COPYDELETEORG)) DeleteObject(h);
    return copy;
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = LookupIcon(static_cast<HICON>(h));
  if (!icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  int width = cx > 0 ? cx : icon->width, height = cy > 0 ? cy : icon->height;
  if ((flags & LR_COPYRETURNORG) && width == icon->width && height == icon->height) return h;
  // Scaled from the icon's own pixels: the alpha channel, or the mask.
  int w = icon->width, ih = icon->height;
  std::vector<uint32_t> color = icon->color ? ReadBitmapPixels(icon->color, w, ih) : std::vector<uint32_t>();
  std::vector<uint32_t> mask = ReadBitmapPixels(icon->mask, w, icon->color ? ih : 2 * ih);
  if (mask.empty() || (icon->color && color.empty())) return nullptr;
  std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t from = static_cast<size_t>(y * ih / height) * w + static_cast<size_t>(x * w / width);
      bool transparent = (mask[from] & 0xFFFFFF) != 0;
      uint32_t c = icon->color ? color[from] : (mask[from + static_cast<size_t>(w) * ih] & 0xFFFFFF);
      uint32_t a = icon->hasAlpha ? c >> 24 : (transparent ? 0 : 255);
      argb[static_cast<size_t>(y) * width + x] = (c & 0xFFFFFF) | (a << 24);
    }
  }
  POINT hotspot{icon->hotspot.x * width / std::max(1, icon->width),
                icon->hotspot.y * height / std::max(1, icon->height)};
  copy = IconFromArgb(width, height, argb.data(), type == IMAGE_ICON, hotspot, false);
  if (copy && (flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(h));
  return copy;
}
