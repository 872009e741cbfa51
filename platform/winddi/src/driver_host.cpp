// Loading a printer graphics DLL and running a PDEV of it in the order GDI uses.
#include "engine_private.h"

namespace winplat::ddi {

std::shared_ptr<Driver> Driver::Load(const std::u16string &path, DWORD *error) {
  DWORD dummy = 0;
  if (!error) error = &dummy;
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  if (!module) {
    *error = GetLastError();
    return nullptr;
  }
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
  if (!enable) {
    *error = ERROR_BAD_DRIVER;
    FreeLibrary(module);
    return nullptr;
  }
  DRVENABLEDATA ded{};
  SetLastError(0);
  if (!enable(DDI_DRIVER_VERSION_NT5_01, sizeof(ded), &ded) || ded.iDriverVersion < DDI_DRIVER_VERSION_NT4 ||
      (ded.c && !ded.pdrvfn) || ded.c > 1024) {
    *error = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_BAD_DRIVER);
    FreeLibrary(module);
    return nullptr;
  }
  std::shared_ptr<Driver> driver(new Driver);
  driver->module_ = module;
  driver->version_ = ded.iDriverVersion;
  driver->hooks_.assign(INDEX_LAST + 1, nullptr);
  for (ULONG i = 0; i < ded.c; ++i)
    if (ded.pdrvfn[i].iFunc <= INDEX_LAST) driver->hooks_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
  return driver;
}

Driver::~Driver() {
  if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(Hook(INDEX_DrvDisableDriver))) disable();
  if (module_) FreeLibrary(module_);
}

PFN Driver::Hook(ULONG index) const { return index < hooks_.size() ? hooks_[index] : nullptr; }

std::unique_ptr<Pdev> Pdev::Enable(std::shared_ptr<Driver> driver, Options options, DWORD *error) {
  DWORD dummy = 0;
  if (!error) error = &dummy;
  auto enablePdev = reinterpret_cast<PFN_DrvEnablePDEV>(driver ? driver->Hook(INDEX_DrvEnablePDEV) : nullptr);
  auto completePdev = reinterpret_cast<PFN_DrvCompletePDEV>(driver ? driver->Hook(INDEX_DrvCompletePDEV) : nullptr);
  auto enableSurface = reinterpret_cast<PFN_DrvEnableSurface>(driver ? driver->Hook(INDEX_DrvEnableSurface) : nullptr);
  if (!enablePdev || !completePdev || !enableSurface) {
    *error = ERROR_BAD_DRIVER;
    return nullptr;
  }
  std::unique_ptr<Pdev> pdev(new Pdev);
  pdev->driver_ = std::move(driver);
  pdev->devmode_ = std::move(options.devmode);
  pdev->deviceName_ = options.deviceName;
  pdev->patterns_.assign(HS_DDI_MAX, nullptr);
  DeviceInfo info;
  std::weak_ptr<Driver> weak = pdev->driver_;
  info.hook = [weak](ULONG index) -> PFN {
    auto d = weak.lock();
    return d ? d->Hook(index) : nullptr;
  };
  info.aborted = std::move(options.aborted);
  pdev->hdev_ = CreateDevice(info);
  SetLastError(0);
  pdev->dhpdev_ = enablePdev(pdev->devmode_.empty() ? nullptr : reinterpret_cast<struct _devicemodeW *>(pdev->devmode_.data()),
                             nullptr, HS_DDI_MAX, pdev->patterns_.data(), sizeof(GDIINFO),
                             reinterpret_cast<ULONG *>(&pdev->gdiInfo_), sizeof(DEVINFO), &pdev->devInfo_,
                             pdev->hdev_, reinterpret_cast<LPWSTR>(pdev->deviceName_.data()), options.printer);
  if (!pdev->dhpdev_) {
    *error = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_BAD_DRIVER);
    return nullptr;  // the destructor deletes the device
  }
  {
    std::lock_guard lock(winddi::EngineLock());
    if (winddi::EngDevice *device = winddi::FindDevice(pdev->hdev_)) {
      device->info.palette = pdev->devInfo_.hpalDefault;
      winddi::EngPalette *pal = winddi::FindPalette(pdev->devInfo_.hpalDefault);
      bool grayRamp = pal && pal->mode == PAL_INDEXED && pal->colors.size() == 256;
      for (ULONG i = 0; grayRamp && i < 256; ++i) grayRamp = pal->colors[i] == 0x010101u * i;
      device->grayHalftone = grayRamp && (pdev->devInfo_.flGraphicsCaps & GCAPS_HALFTONE) &&
                             pdev->gdiInfo_.ulHTOutputFormat == HT_FORMAT_8BPP && pdev->gdiInfo_.cBitsPixel == 8;
    }
  }
  SetDevicePdev(pdev->hdev_, pdev->dhpdev_);
  completePdev(pdev->dhpdev_, pdev->hdev_);
  pdev->surface_ = enableSurface(pdev->dhpdev_);
  if (!pdev->surface_ || !(pdev->so_ = EngLockSurface(pdev->surface_))) {
    *error = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_BAD_DRIVER);
    return nullptr;
  }
  return pdev;
}

std::unique_ptr<Pdev> Pdev::Reset(Pdev &old, Options options, DWORD *error) {
  auto pdev = Enable(old.driver_, std::move(options), error);
  if (!pdev) return nullptr;
  if (auto reset = old.Hook<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)) {
    SetLastError(0);
    if (!reset(old.dhpdev_, pdev->dhpdev_)) {
      if (error) *error = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_BAD_DRIVER);
      return nullptr;
    }
  }
  return pdev;
}

Pdev::~Pdev() {
  if (so_) EngUnlockSurface(so_);
  if (surface_) {
    if (auto disable = Hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) disable(dhpdev_);
  }
  if (dhpdev_) {
    if (auto disable = Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(dhpdev_);
  }
  if (hdev_) DeleteDevice(hdev_);
}

}  // namespace winplat::ddi

namespace winplat::ddi {

bool Pdev::RenderPage(const std::vector<PageOperation> &operations) {
  SurfaceInfo info;
  if (!so_ || !QuerySurface(surface_, &info)) return false;
  Band band{{0, 0}, {0, 0, info.size.cx, info.size.cy}};
  auto run = [&] {
    for (const auto &op : operations)
      if (!op(band)) return false;
    return true;
  };
  if (!info.banding) {
    auto send = Hook<PFN_DrvSendPage>(INDEX_DrvSendPage);
    return run() && send && send(so_);
  }
  auto start = Hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
  auto next = Hook<PFN_DrvNextBand>(INDEX_DrvNextBand);
  auto query = Hook<PFN_DrvQueryPerBandInfo>(INDEX_DrvQueryPerBandInfo);
  if (!start || !next || !start(so_, &band.origin)) return false;
  // A driver that never ends its bands is stopped after as many bands as a page could need.
  for (int bands = 0; band.origin.x != -1; ++bands) {
    if (bands > 100000) return false;
    for (int repeat = 0;; ++repeat) {
      PERBANDINFO pbi{FALSE, info.size, 0, 0};
      ULONG answer = query ? query(so_, &pbi) : 1;
      if (answer == 0xFFFFFFFF) return false;
      if (answer == 0) break;  // nothing to draw in this band
      if (!run()) return false;
      if (!pbi.bRepeatThisBand || repeat >= 16) break;
    }
    if (!next(so_, &band.origin)) return false;
  }
  return true;
}

}  // namespace winplat::ddi
