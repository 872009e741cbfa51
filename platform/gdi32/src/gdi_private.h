// gdi32's own declarations: the object classes, the device context and the lock they share.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "errhandlingapi.h"
#include "wingdi_raster.h"
#include "winplat/gdi.h"
#include "winplat/printdc.h"
#include "winplat/raster.h"

namespace gdi32 {

using winplat::gdi::BrushSpec;
using winplat::gdi::DrawColors;
using winplat::gdi::GdiKind;
using winplat::gdi::GdiObject;
using winplat::gdi::Region;
using winplat::gdi::SourceColors;
using winplat::gdi::Surface;

// One lock for DC state and drawing. The object table has its own (taken inside this one,
// never around it), and the text code's callbacks are never called with this lock held.
std::recursive_mutex &GdiLock();
using GdiGuard = std::lock_guard<std::recursive_mutex>;

class PenObject : public GdiObject {
 public:
  PenObject() : GdiObject(GdiKind::Pen) {}
  UINT style = PS_SOLID;  // with PS_GEOMETRIC and the end-cap and join bits
  int width = 0;
  COLORREF color = 0;
  bool dcPen = false;  // the stock DC_PEN: takes the DC's pen colour
};

class BrushObject : public GdiObject {
 public:
  BrushObject() : GdiObject(GdiKind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  ULONG_PTR hatch = 0;  // HS_* or, for BS_PATTERN, the bitmap handle
  std::shared_ptr<const Surface> pattern;
  bool patternMonochrome = false;
  bool dcBrush = false;  // the stock DC_BRUSH: takes the DC's brush colour
};

class BitmapObject : public GdiObject {
 public:
  BitmapObject() : GdiObject(GdiKind::Bitmap) {}
  std::shared_ptr<Surface> surface;
  bool dibSection = false;
  LONG dibHeight = 0;       // as created (negative: top-down)
  DWORD compression = BI_RGB;
  DWORD clrUsed = 0;
  HDC selectedInto = nullptr;
  SIZE dimension{0, 0};     // SetBitmapDimensionEx
  bool Monochrome() const { return !dibSection && surface && surface->bitsPerPixel == 1; }
};

class RegionObject : public GdiObject {
 public:
  RegionObject() : GdiObject(GdiKind::Region) {}
  Region region;
};

class PaletteObject : public GdiObject {
 public:
  PaletteObject() : GdiObject(GdiKind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

// The object table's selection counts: an object selected into a DC (or held by a saved DC
// state) that is deleted stays usable until the last selection ends.
void RetainSelection(HGDIOBJ handle);
void ReleaseSelection(HGDIOBJ handle);
// Removes a handle from the table, or marks it for removal while it is selected.
bool RemoveObjectHandle(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ handle, GdiKind kind) {
  return winplat::gdi::LookupGdiAs<T>(handle, kind);
}
HGDIOBJ StockObject(int index);
HBITMAP StockBitmap();  // the 1 x 1 monochrome bitmap of a fresh memory DC

// An affine transform: x' = x * m11 + y * m21 + dx, y' = x * m12 + y * m22 + dy.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  Matrix Then(const Matrix &next) const;  // this, then next
  bool Invert(Matrix *out) const;
  void Apply(double x, double y, double *ox, double *oy) const {
    *ox = x * m11 + y * m21 + dx;
    *oy = x * m12 + y * m22 + dy;
  }
  bool AxisAligned() const { return m12 == 0 && m21 == 0; }
};
Matrix FromXform(const XFORM &x);
XFORM ToXform(const Matrix &m);
// Device coordinates stay within +-2^27, as Windows' do, so sums and differences never overflow.
constexpr LONG kCoordLimit = 1 << 27;
inline LONG ClampCoord(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }
inline LONG RoundToLong(double v) {
  if (!(v == v)) return 0;
  return ClampCoord(static_cast<int64_t>(std::floor(std::clamp(v, -2.0 * kCoordLimit, 2.0 * kCoordLimit) + 0.5)));
}
// The rectangle (x, y) + (w, h) in any direction, kept in range.
inline RECT ExtentRect(int x, int y, int w, int h) {
  return RECT{ClampCoord(x), ClampCoord(y), ClampCoord(int64_t{x} + w), ClampCoord(int64_t{y} + h)};
}

struct Selection {
  HGDIOBJ handle = nullptr;
  std::shared_ptr<GdiObject> object;
};

// What SaveDC saves.
struct DcState {
  Selection pen, brush, font, bitmap, palette;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  SIZE viewportExt{1, 1};
  SIZE windowExt{1, 1};
  XFORM world{1, 0, 0, 1, 0, 0};
  DWORD layout = 0;
  POINT brushOrg{0, 0};
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = 0;
  POINT currentPos{0, 0};  // logical
  std::optional<Region> clip;  // device coordinates (mirrored DCs: already mirrored)
};

enum class DcType { kMemory, kDisplay, kSurface, kPrinter };

class DcObject : public GdiObject {
 public:
  explicit DcObject(DcType type) : GdiObject(GdiKind::DC), type(type) {}
  ~DcObject() override;

  DcType type;
  // Surface DCs: the window layer's surface and where the client lies on it.
  std::shared_ptr<Surface> windowSurface;
  POINT origin{0, 0};
  RECT clipRect{0, 0, 0, 0};
  SIZE clientSize{0, 0};
  std::optional<Region> visibleOverride;
  // Printer DCs: the printer behind the DC and its surface size.
  std::shared_ptr<winplat::gdi::PrinterDevice> printer;
  SIZE printerSize{0, 0};
  ABORTPROC abortProc = nullptr;

  DcState state;
  std::vector<DcState> saved;

  // The surface drawn on: a memory DC's selected bitmap, a surface DC's window surface.
  Surface *surface() const;
  std::shared_ptr<Surface> surfacePtr() const;
  std::shared_ptr<BitmapObject> bitmap() const;
  // Width and height of the device area (mirroring width of LAYOUT_RTL).
  SIZE DeviceSize() const;
  // Where the device's (0,0) lies on the surface.
  POINT Origin() const { return type == DcType::kSurface ? origin : POINT{0, 0}; }
  // The pixels drawing may touch, in surface coordinates.
  const Region &Clip();
  void ClipChanged() { clipCache_.reset(); }

  // GetDeviceCaps; a printer DC answers what its driver reports.
  int Caps(int index) const;

  // Logical -> device coordinates before the mirror of LAYOUT_RTL (world, then page transform).
  Matrix LogicalToPage() const;
  bool Mirrored() const { return (state.layout & LAYOUT_RTL) != 0; }
  // Logical -> surface coordinates (a mirrored DC takes x to W - 1 - x).
  void ToSurface(double x, double y, double *sx, double *sy) const;
  POINT ToSurface(double x, double y) const;
  // Surface -> logical, rounded; false when the transform cannot be inverted.
  bool ToLogical(POINT *pt) const;
  // A logical rectangle's edges as a normalised surface rectangle (a mirrored DC takes
  // [left, right) to [W - right, W - left)); |flippedX| / |flippedY| tell whether the
  // transform reversed the order of the edges.
  RECT RectToSurface(const RECT &logical, bool *flippedX = nullptr, bool *flippedY = nullptr) const;
  // A surface rectangle back in logical coordinates.
  RECT SurfaceRectToLogical(const RECT &surfaceRect) const;
  // The length of a logical distance in device pixels (pen widths).
  double LogicalToDeviceLength(double length) const;

  DrawColors Colors() const;
  POINT BrushOriginOnSurface() const;
  COLORREF ResolveColor(COLORREF color) const;  // PALETTEINDEX / PALETTERGB
  BrushSpec SpecOfBrush(const BrushObject &brush) const;

  // Drawing in surface coordinates, clipped to Clip(). A printer DC hands it to its printer.
  using BlitParams = winplat::gdi::DeviceBlitParams;
  bool DeviceBlit(const BlitParams &params);
  bool DevicePaint(const Region &area, const BrushSpec &brush, uint8_t rop);
  bool DeviceAlphaBlend(const RECT &destRect, const Surface &source, const RECT &sourceRect, BLENDFUNCTION blend);
  void DeviceBlendCoverage(const RECT &box, const uint8_t *coverage, int stride, COLORREF color);

 private:
  std::optional<Region> clipCache_;
};

// A new DC with the default selections in the handle table.
HDC AddDc(std::shared_ptr<DcObject> dc);
// CreateDCW / CreateICW of a printer (dc_printer.cpp).
HDC CreatePrinterDc(LPCWSTR driver, LPCWSTR device, const DEVMODEW *devmode, bool infoOnly);
// The DEVMODEW of an ANSI DEVMODE (names in the ANSI code page, the driver's extra bytes kept);
// empty when its sizes make no sense.
std::vector<uint8_t> WideDevmode(const void *devmodeA);

// The DC of a handle, or nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<DcObject> LookupDc(HDC dc);
// Replaces a selection of a DC's current state, keeping the selection counts right.
void Select(Selection &slot, HGDIOBJ handle, std::shared_ptr<GdiObject> object);
void RetainState(const DcState &state);
void ReleaseState(const DcState &state);

// Pixels of an ellipse inscribed in |box| and of a rectangle with corners rounded by a |w| x |h|
// ellipse, only inside |limit|.
Region EllipseRegion(const RECT &box, const RECT &limit);
Region RoundRectRegion(const RECT &box, int w, int h, const RECT &limit);

// Shapes (shapes.cpp): pixel sets of the pen and brush parts, in surface coordinates.
struct StrokePen {
  bool null = true;
  COLORREF color = 0;
  int width = 1;  // device pixels
  UINT style = PS_SOLID;
  bool geometric = false;
  UINT endCap = PS_ENDCAP_ROUND;
  UINT join = PS_JOIN_ROUND;
};
StrokePen PenOf(DcObject &dc);
// Paints |on| with the pen and, for styled pens on an opaque background, |off| with the
// background colour.
bool PaintStroke(DcObject &dc, const StrokePen &pen, const Region &on, const Region &off);
bool PaintFill(DcObject &dc, const Region &area);

}  // namespace gdi32
