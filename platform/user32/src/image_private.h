// Icons and cursors as user32 objects, and the image loaders' shared helpers.
#pragma once

#include <memory>
#include <vector>

#include "draw_private.h"
#include "windows.h"
#include "winplat/gdi.h"

namespace user32 {

// An icon or cursor: a colour image (nullptr for a monochrome one, whose mask holds the AND
// mask over the XOR mask) and a 1-bpp AND mask.
struct IconObject {
  bool isIcon = true;
  POINT hotspot{0, 0};
  int width = 0;
  int height = 0;
  HBITMAP color = nullptr;  // 32-bpp DIB section
  HBITMAP mask = nullptr;   // 1 bpp, |height| rows (2 x |height| when color is nullptr)
  bool hasAlpha = false;    // the colour image's alpha channel is meaningful
  bool shared = false;      // LR_SHARED, system icons: DestroyIcon leaves it alone
  ~IconObject();
};

HICON InsertIcon(std::shared_ptr<IconObject> icon);
std::shared_ptr<IconObject> LookupIcon(HICON icon);
SIZE IconSizeOf(HICON icon);

// A 32-bpp top-down DIB section of |width| x |height|; |bits| receives its pixels (B,G,R,A).
HBITMAP CreateColorSection(int width, int height, uint32_t **bits);
// A 1-bpp bitmap from top-down rows of |stride| bytes (1 bits: transparent / AND set).
HBITMAP CreateMaskBitmap(int width, int height, const std::vector<uint8_t> &rows, int stride);

// The pixels of a bitmap as 32-bpp top-down B,G,R,A (bitsPerPixel: the bitmap's own depth);
// empty when it cannot be read.
std::vector<uint32_t> ReadBitmapPixels(HBITMAP bitmap, int width, int height, int *bitsPerPixel = nullptr);

// An icon from 32-bpp ARGB pixels (top-down, non-premultiplied); alpha 0 is transparent.
HICON IconFromArgb(int width, int height, const uint32_t *argb, bool isIcon, POINT hotspot, bool shared);

inline uint16_t LeWord(const BYTE *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LeDword(const BYTE *p) { return LeWord(p) | (static_cast<uint32_t>(LeWord(p + 2)) << 16); }

// A resource's bytes (nullptr, with the error set, when it is missing) and a whole file's.
const BYTE *ResourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, DWORD *size);
bool ReadWholeFile(LPCWSTR path, std::vector<BYTE> *out);
// The pixel at (x, y) of a parsed DIB, y counted from the top, as 0xAARRGGBB.
uint32_t DibPixel(const winplat::gdi::DibInfo &d, int x, int y);
// True for kOk; otherwise sets the error a bad image gives and returns false.
bool SetDibError(winplat::gdi::DibError e);
// LoadImageW of IMAGE_BITMAP: a resource or a .bmp file with the LR_* flags.
HBITMAP LoadBitmapImage(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags);

// The system icons (IDI_*) and cursors (IDC_*), drawn at |size| pixels; nullptr if unknown.
HICON SystemIcon(WORD id, int size);
HCURSOR SystemCursor(WORD id);

}  // namespace user32
