// Platform-internal side of the printer-driver engine: the devices (HDEV) GDI makes for a loaded
// driver, and what printer DCs need of the engine's surfaces.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../winddi.h"
#include "raster.h"
#include "spool.h"

namespace winplat::ddi {

// Colour on an 8-bit gray halftone device (GCAPS_HALFTONE, HT_FORMAT_8BPP, palette entry i the
// gray i): a colour's device value is its luminance, rounded.
constexpr BYTE HalftoneGray(COLORREF color) {
  return static_cast<BYTE>((299u * GetRValue(color) + 587u * GetGValue(color) + 114u * GetBValue(color) + 500u) / 1000u);
}
// The stretch rule of pages (COLORONCOLOR): destination pixel i of |destSize| takes the source
// pixel under its centre, ((2i + 1) * srcSize) / (2 * destSize), as the raster core does.
constexpr int StretchSource(int i, int destSize, int srcSize) {
  return static_cast<int>((int64_t{2} * i + 1) * srcSize / (int64_t{2} * destSize));
}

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
// The device value of |color| on the device's surfaces: HalftoneGray on a gray halftone device,
// else the nearest entry of its palette (the colour itself without one).
ULONG DeviceColor(HDEV hdev, COLORREF color);
// The spooler job the device prints into (StartDocW .. EndDoc); EngCheckAbort answers its cancel
// state, a single atomic load. nullptr: no job.
void SetDeviceJob(HDEV hdev, std::shared_ptr<const spool::JobCancelState> job);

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

// A colour translation for a source blitted to a device: |source| are the source's entries
// (empty for direct colour), |dest| the device palette's. An indexed source gets an XO_TABLE of
// the nearest device entry of each colour. The engine owns it until DeleteXlate.
XLATEOBJ *CreateXlate(const std::vector<RGBQUAD> &source, const std::vector<RGBQUAD> &dest);
void DeleteXlate(XLATEOBJ *pxlo);

// A clip object over a region (surface coordinates); the engine owns it until DeleteClip.
CLIPOBJ *CreateRegionClip(const gdi::Region &region);

// A brush GDI hands to the driver: solid (iSolidColor the device value) or a pattern realised
// on demand through the driver's DrvRealizeBrush (BRUSHOBJ_pvGetRbrush).
BRUSHOBJ *CreateBrush(const gdi::BrushSpec &spec, const gdi::DrawColors &colors, SURFOBJ *target);
void DeleteBrush(BRUSHOBJ *pbo);

// A loaded printer graphics DLL: DrvEnableDriver run once, its hook table kept; DrvDisableDriver
// and the unload come when the last reference goes.
class Driver {
 public:
  // LoadLibraryW(path), then DrvEnableDriver; nullptr with the error in *error.
  static std::shared_ptr<Driver> Load(const std::u16string &path, DWORD *error);
  ~Driver();
  PFN Hook(ULONG index) const;
  ULONG Version() const { return version_; }

 private:
  Driver() = default;
  HMODULE module_ = nullptr;
  ULONG version_ = 0;
  std::vector<PFN> hooks_;
};

// One PDEV of a driver in GDI's order: DrvEnablePDEV (on a copy of the DEVMODE the driver may
// correct), DrvCompletePDEV, DrvEnableSurface; DrvDisableSurface and DrvDisablePDEV on destruction.
class Pdev {
 public:
  struct Options {
    std::vector<uint8_t> devmode;  // the whole DEVMODE (public part and driver extra); empty: none
    std::u16string deviceName;
    HANDLE printer = nullptr;
    std::function<bool()> aborted;
  };
  static std::unique_ptr<Pdev> Enable(std::shared_ptr<Driver> driver, Options options, DWORD *error);
  // ResetDCW: a new PDEV of the same driver on |options|, handed the running job by
  // DrvResetPDEV(old, new) when the driver has it. The caller destroys |old| afterwards.
  static std::unique_ptr<Pdev> Reset(Pdev &old, Options options, DWORD *error);
  ~Pdev();
  Pdev(const Pdev &) = delete;
  Pdev &operator=(const Pdev &) = delete;

  const GDIINFO &gdiInfo() const { return gdiInfo_; }
  const DEVINFO &devInfo() const { return devInfo_; }
  const std::vector<uint8_t> &devmode() const { return devmode_; }
  HDEV hdev() const { return hdev_; }
  void SetJob(std::shared_ptr<const spool::JobCancelState> job) { SetDeviceJob(hdev_, std::move(job)); }
  DHPDEV dhpdev() const { return dhpdev_; }
  HSURF surface() const { return surface_; }
  SURFOBJ *surfobj() const { return so_; }
  const std::shared_ptr<Driver> &driver() const { return driver_; }
  // One page's drawing. Without a banding surface the recorded operations run once and
  // DrvSendPage sends the page; with one, DrvStartBanding/DrvNextBand give each band's origin
  // on the page and the operations run again for every band (DrvQueryPerBandInfo may skip or
  // repeat a band) until DrvNextBand answers the x origin -1. Each operation draws shifted by
  // -origin and clipped to |clip| (the band surface). False when a hook or an operation fails.
  struct Band {
    POINTL origin;
    RECTL clip;
  };
  using PageOperation = std::function<bool(const Band &band)>;
  bool RenderPage(const std::vector<PageOperation> &operations);

  template <class F>
  F Hook(ULONG index) const {
    return reinterpret_cast<F>(driver_->Hook(index));
  }

 private:
  Pdev() = default;
  std::shared_ptr<Driver> driver_;
  std::vector<uint8_t> devmode_;
  std::u16string deviceName_;
  GDIINFO gdiInfo_{};
  DEVINFO devInfo_{};
  HDEV hdev_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
  HSURF surface_ = nullptr;
  SURFOBJ *so_ = nullptr;
  std::vector<HSURF> patterns_;
};

}  // namespace winplat::ddi
