// The engine's own objects behind the DDI handles and structures: devices, surfaces, palettes,
// clips, brushes and paths, each found again through a table so a stale handle is refused.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "windows.h"
#include "winplat/ddi.h"

namespace winddi {

namespace gdi = winplat::gdi;

struct EngDevice {
  winplat::ddi::DeviceInfo info;
  DHPDEV dhpdev = nullptr;
  std::shared_ptr<const winplat::spool::JobCancelState> job;
  bool grayHalftone = false;  // DEVINFO/GDIINFO of an 8-bit gray halftone device
};

struct EngSurface {
  SURFOBJ so{};  // first: a SURFOBJ* handed out is this object
  FLONG hooks = 0;
  bool banding = false;
  int locks = 0;
  std::vector<uint8_t> storage;  // the bits when the engine allocated them
};

struct EngPalette {
  ULONG mode = PAL_INDEXED;
  std::vector<ULONG> colors;  // PAL_INDEXED: 0x00RRGGBB entries
  FLONG masks[3] = {0, 0, 0};
};

struct EngClip {
  CLIPOBJ co{};  // first
  gdi::Region region;
  bool hasRegion = false;  // complex clips made by GDI; otherwise rclBounds is the clip
  std::vector<RECT> order;  // rectangles in the enumeration's order
  size_t next = 0;
  ULONG limit = 0;
};

struct EngBrush {
  BRUSHOBJ bo{};  // first
  gdi::BrushSpec spec;
  gdi::DrawColors colors;
  SURFOBJ *target = nullptr;
  std::vector<uint8_t> realization;
  bool realizeTried = false;
};

// A colour translation GDI made for a call: the index table of an indexed source and the
// palettes on both sides (0x00RRGGBB; the source's empty for direct colour).
struct EngXlate {
  XLATEOBJ xo{};  // first
  std::vector<ULONG> table;
  std::vector<ULONG> sourcePalette;
  std::vector<ULONG> destPalette;
};

struct EngPath {
  PATHOBJ po{};  // first
  struct Figure {
    std::vector<POINTFIX> points;
    std::vector<bool> bezier;  // per point: reached by a Bezier segment
    bool closed = false;
  };
  std::vector<Figure> figures;
  size_t enumFigure = 0;
  std::vector<POINTFIX> enumBuffer;
};

// Bumped (under the engine lock) whenever what EngCheckAbort answers for a surface may change:
// a surface deleted or associated, a device's job set, a device deleted.
void InvalidateAbortCache();

// The handle tables. Every lookup takes the engine lock.
std::mutex &EngineLock();
EngDevice *FindDevice(HDEV hdev);
EngSurface *FindSurface(HSURF hsurf);
EngSurface *SurfaceOf(SURFOBJ *pso);  // nullptr unless |pso| is a live engine surface
EngPalette *FindPalette(HPALETTE hpal);
EngClip *ClipOf(CLIPOBJ *pco);
EngBrush *BrushOf(BRUSHOBJ *pbo);
EngPath *PathOf(PATHOBJ *ppo);
EngXlate *XlateOf(XLATEOBJ *pxlo);
// An indexed destination takes the palette a translation says it has (a driver's own bitmap
// knows none of its device's).
void UseDestinationPalette(gdi::Surface *dest, XLATEOBJ *pxlo);
void RegisterPath(EngPath *path);
void UnregisterPath(EngPath *path);

// Bits per pixel of a BMF_* format (0 when unknown).
int FormatBits(ULONG format);
// The colour table of an indexed surface: the associated device's palette, else the default.
std::vector<RGBQUAD> SurfacePalette(const EngSurface &surface);
// The region a CLIPOBJ lets through within |bounds| (nullptr or DC_TRIVIAL: all of it).
gdi::Region ClipRegion(CLIPOBJ *pco, const RECT &bounds);
// A brush for the raster core: solid from iSolidColor (a device value), else the pattern.
bool BrushSpecOf(BRUSHOBJ *pbo, const gdi::Surface &dest, gdi::BrushSpec *spec, gdi::DrawColors *colors);
// The ROP3 index of the foreground mix of a MIX value (R2_* in its low byte).
uint8_t MixToRop3(MIX mix);

}  // namespace winddi
