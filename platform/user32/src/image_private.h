// Icons and cursors as user32 objects, and the image loaders' shared helpers.
#pragma once

#include <memory>
#include <vector>

#include "draw_private.h"
#include "windows.h"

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

// The system icons (IDI_*) and cursors (IDC_*), drawn at |size| pixels; nullptr if unknown.
HICON SystemIcon(WORD id, int size);
HCURSOR SystemCursor(WORD id);

}  // namespace user32
