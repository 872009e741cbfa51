// Platform-internal side of the printer-driver engine: the devices (HDEV) GDI makes for a loaded
// driver, and what printer DCs need of the engine's surfaces.
#pragma once

#include <functional>
#include <memory>

#include "../winddi.h"
#include "raster.h"

namespace winplat::ddi {

// A driver's PDEV as the engine knows it: the hook table from DrvEnableDriver, the default
// palette from DEVINFO, and the job's abort query (cheap: EngCheckAbort calls it on every hook).
struct DeviceInfo {
  std::function<PFN(ULONG index)> hook;  // the driver's entry for an INDEX_Drv* value, or nullptr
  HPALETTE palette = nullptr;            // engine palette (EngCreatePalette) or nullptr
  std::function<bool()> aborted;         // nullptr: never aborted
};
HDEV CreateDevice(DeviceInfo info);
void DeleteDevice(HDEV hdev);
// The driver's PDEV once DrvEnablePDEV answered it (SURFOBJ.dhpdev of the device's surfaces).
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev);

// What a surface handle stands for.
struct SurfaceInfo {
  ULONG type = STYPE_BITMAP;  // STYPE_BITMAP or STYPE_DEVICE
  FLONG hooks = 0;            // HOOK_* of EngAssociateSurface
  bool banding = false;       // EngMarkBandingSurface
  HDEV hdev = nullptr;
  SIZEL size{0, 0};
  ULONG format = 0;  // BMF_*
};
bool QuerySurface(HSURF hsurf, SurfaceInfo *info);

// The pixels of an engine bitmap as a raster surface (its palette from the associated device);
// nullptr for a device-managed surface or a bad handle. The surface shares the bitmap's memory.
std::shared_ptr<gdi::Surface> PixelsOf(SURFOBJ *pso);

// The palette entries of an engine palette as a colour table; false for a bad handle.
bool PaletteColors(HPALETTE hpal, std::vector<RGBQUAD> *colors);

// A clip object over a region (surface coordinates); the engine owns it until DeleteClip.
CLIPOBJ *CreateRegionClip(const gdi::Region &region);

// A brush GDI hands to the driver: solid (iSolidColor the device value) or a pattern realised
// on demand through the driver's DrvRealizeBrush (BRUSHOBJ_pvGetRbrush).
BRUSHOBJ *CreateBrush(const gdi::BrushSpec &spec, const gdi::DrawColors &colors, SURFOBJ *target);
void DeleteBrush(BRUSHOBJ *pbo);

}  // namespace winplat::ddi
