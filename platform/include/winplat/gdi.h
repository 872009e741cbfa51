// Platform-internal GDI interfaces shared by the raster engine, text, the window layer and
// (later) printer DCs: surfaces, the GDI object table, and what text drawing needs of a DC.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../wingdi.h"

namespace winplat::gdi {

// Pixels of a bitmap, a DIB section or a window's backing store. Rows are stored top-down in
// |bits| with |stride| bytes each (a bottom-up DIB section keeps its own row order and sets
// bottomUp). Formats: 1, 8, 24 (B,G,R) and 32 (B,G,R,X) bits per pixel; 1 and 8 use |palette|.
// DIB sections and DIBs may also be 4 bpp (|palette|) and 16 bpp; 16 and 32 bpp take the colour
// masks below (all 0: 5-5-5 for 16 bpp, 8-8-8 for 32 bpp).
struct Surface {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  int stride = 0;
  bool bottomUp = false;  // row 0 of |bits| is the bottom row (DIB sections with biHeight > 0)
  uint8_t *bits = nullptr;
  std::vector<RGBQUAD> palette;
  std::vector<uint8_t> storage;  // owns |bits| unless the memory belongs to someone else
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint8_t *Row(int y) { return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride; }
  const uint8_t *Row(int y) const {
    return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride;
  }
};

enum class GdiKind { Pen, Brush, Font, Bitmap, Region, Palette, DC, Other };

class GdiObject {
 public:
  explicit GdiObject(GdiKind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiKind kind() const { return kind_; }
  bool stock = false;  // stock objects ignore DeleteObject
  // GetObjectW for kinds the raster engine does not own (fonts): copies at most |size| bytes of
  // the object's description (LOGFONTW for a font) to |out| (nullptr: only the size) and answers
  // the number of bytes, 0 on failure.
  virtual int GetObjectInfo(int size, void *out) const { return 0; }

 private:
  GdiKind kind_;
};

// GDI handles live in their own table (not kernel handles).
HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> LookupGdiAs(HGDIOBJ handle, GdiKind kind) {
  auto object = LookupGdiObject(handle);
  if (!object || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// A DC over |surface| for the window layer: |origin| is where the window's client (0,0) lies
// on the surface, |clip| the visible part in surface coordinates, |rtl| starts it in LAYOUT_RTL.
// A mirrored DC mirrors within |clientSize|; the four-argument form takes the width from
// origin.x to clip.right.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip, bool rtl);
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip, bool rtl, SIZE clientSize);
// Moves a surface DC (the window moved or its visible part changed); drawing state is kept.
bool SetSurfaceDCGeometry(HDC dc, POINT origin, RECT clip, SIZE clientSize);
// Narrows the DC's visible part to |region| (surface coordinates), e.g. the update region of
// BeginPaint; nullptr goes back to the clip rectangle of the geometry.
bool SetSurfaceDCVisibleRegion(HDC dc, HRGN region);
// The surface a DC draws on (a memory DC: its selected bitmap), or nullptr.
std::shared_ptr<Surface> SurfaceOfDC(HDC dc);
// Where the DC's device (0,0) lies on its surface.
bool SurfaceOriginOfDC(HDC dc, POINT *origin);

// The display: size in pixels (root settings ScreenWidth/ScreenHeight, 1024 x 768 by default)
// and pixels per logical inch (root setting LogPixels, 96 by default).
SIZE ScreenSize();
int ScreenLogPixels();

// Fills a logical rectangle with |brush| and |rop| (PATCOPY for FillRect, DSTINVERT for
// InvertRect), leaving the DC's selected brush alone. Right and bottom edges are excluded.
BOOL FillRectWithBrush(HDC dc, const RECT &rect, HBRUSH brush, DWORD rop);

// Writes |surface| as an 8-bit RGB PNG file at a host path.
[[nodiscard]] bool WriteSurfacePng(const Surface &surface, const std::string &hostPath);

// DIBs from files and resources. Every size is checked against the bytes given; RLE, JPEG and
// PNG compression are refused.
enum class [[nodiscard]] DibError {
  kOk,
  kTruncated,      // the header, colour table or pixels run past the data
  kBadHeader,      // unknown header size, planes != 1, bad bit count, zero or absurd size
  kUnsupported,    // RLE, JPEG, PNG or another compression
  kBadBitfields,   // BI_BITFIELDS masks empty, overlapping, not contiguous or wider than a pixel
  kTooLarge,       // the pixels would need more than the engine allows (1 GiB)
};
struct DibInfo {
  int width = 0;
  int height = 0;  // always positive
  bool topDown = false;
  int bitsPerPixel = 0;
  DWORD compression = BI_RGB;  // BI_RGB or BI_BITFIELDS
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bpp (defaults filled in)
  std::vector<RGBQUAD> colors;    // colour table (2, 16 or 256 entries at most for 1/4/8 bpp)
  int stride = 0;                 // bytes per row, DWORD aligned
  const uint8_t *bits = nullptr;  // first stored row (the bottom one unless topDown)
  size_t bitsSize = 0;            // stride * height
  size_t bitsOffset = 0;          // where the pixels start in a packed DIB (header, masks, colours)
  int xPelsPerMeter = 0;
  int yPelsPerMeter = 0;
};
// A packed DIB: BITMAPINFOHEADER (or a V4/V5 header) or BITMAPCOREHEADER, colour table or
// masks, then the pixels (a resource's RT_BITMAP data, CF_DIB).
DibError ParseDib(const void *data, size_t size, DibInfo *out);
// A .bmp file: BITMAPFILEHEADER ("BM"; bfOffBits honoured when set), then a packed DIB.
DibError ParseBmpFile(const void *data, size_t size, DibInfo *out);
// Only the header and colour table of a BITMAPINFO the caller vouches for (SetDIBits,
// StretchDIBits...): |bits| is taken as given, its size computed from the header. Colour
// tables of DIB_PAL_COLORS are refused (kUnsupported).
DibError ParseBitmapInfo(const BITMAPINFO *info, UINT usage, const void *bits, DibInfo *out);
// A surface holding a copy of the DIB's pixels, top-down, in the DIB's own format.
std::shared_ptr<Surface> SurfaceFromDib(const DibInfo &dib);
// A bitmap from a parsed DIB: a DIB section in the DIB's format, or a device-compatible (32 bpp,
// 1 bpp for a two-colour black-and-white DIB) bitmap, as LoadImageW makes them.
HBITMAP CreateBitmapFromDib(const DibInfo &dib, bool dibSection);
// The surface of a bitmap (nullptr when |bitmap| is not one).
std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap);

// What text drawing needs from a DC. Coordinates are device coordinates on the DC's surface.
struct TextState {
  COLORREF textColor;
  COLORREF bkColor;
  int bkMode;
  UINT textAlign;
  HFONT font;
  POINT currentPosition;
  DWORD layout;
  int graphicsMode;
};
bool GetTextState(HDC dc, TextState *state);
void SetCurrentPositionDevice(HDC dc, POINT pt);
// Logical -> device for one point, with the DC's mapping mode, origins, world transform, layout.
bool LogicalToDevice(HDC dc, POINT *pt, int count);
// Scale factors of the current transform (for font heights given in logical units).
bool LogicalScale(HDC dc, double *sx, double *sy);
// Blends an 8-bit coverage mask (0 = none, 255 = full) in |color| at device |box| (box size =
// mask size), inside the DC's clip region.
void BlendCoverage(HDC dc, const RECT &box, const uint8_t *coverage, int coverageStride, COLORREF color);
// Fills a device rectangle inside the clip region (opaque text background).
void FillDeviceRect(HDC dc, const RECT &rect, COLORREF color);

}  // namespace winplat::gdi

namespace winplat::gdi {
// Stock fonts (SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT ...) are made by the text code
// when GetStockObject first asks for one.
HFONT CreateStockFont(int stockIndex);
}  // namespace winplat::gdi
