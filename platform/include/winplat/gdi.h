// Platform-internal GDI interfaces shared by the raster engine, text, the window layer and
// (later) printer DCs: surfaces, the GDI object table, and what text drawing needs of a DC.
#pragma once

#include <memory>
#include <vector>

#include "../wingdi.h"

namespace winplat::gdi {

// Pixels of a bitmap, a DIB section or a window's backing store. Rows are stored top-down in
// |bits| with |stride| bytes each (a bottom-up DIB section keeps its own row order and sets
// bottomUp). Formats: 1, 8, 24 (B,G,R) and 32 (B,G,R,X) bits per pixel; 1 and 8 use |palette|.
struct Surface {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  int stride = 0;
  bool bottomUp = false;  // row 0 of |bits| is the bottom row (DIB sections with biHeight > 0)
  uint8_t *bits = nullptr;
  std::vector<RGBQUAD> palette;
  std::vector<uint8_t> storage;  // owns |bits| unless the memory belongs to someone else
  uint8_t *Row(int y) { return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride; }
};

enum class GdiKind { Pen, Brush, Font, Bitmap, Region, Palette, DC, Other };

class GdiObject {
 public:
  explicit GdiObject(GdiKind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiKind kind() const { return kind_; }
  bool stock = false;  // stock objects ignore DeleteObject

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
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip, bool rtl);
// The surface a DC draws on (a memory DC: its selected bitmap), or nullptr.
std::shared_ptr<Surface> SurfaceOfDC(HDC dc);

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
