// Engine devices, bitmaps and device-managed surfaces (EngCreateBitmap, EngAssociateSurface,
// EngLockSurface...), and the tables that find them again.
#include <cstring>

#include "engine_private.h"

namespace winddi {
namespace {

std::unordered_map<uintptr_t, std::unique_ptr<EngDevice>> &Devices() {
  static auto *table = new std::unordered_map<uintptr_t, std::unique_ptr<EngDevice>>;
  return *table;
}
std::unordered_map<uintptr_t, std::unique_ptr<EngSurface>> &Surfaces() {
  static auto *table = new std::unordered_map<uintptr_t, std::unique_ptr<EngSurface>>;
  return *table;
}
std::unordered_map<const SURFOBJ *, EngSurface *> &SurfacesByObject() {
  static auto *table = new std::unordered_map<const SURFOBJ *, EngSurface *>;
  return *table;
}
uintptr_t g_nextHandle = 0x10000;
uintptr_t NewHandle() { return g_nextHandle += 8; }

constexpr ULONG kMaxBitmapBytes = 1u << 30;

HSURF AddSurface(std::unique_ptr<EngSurface> surface) {
  uintptr_t h = NewHandle();
  surface->so.hsurf = reinterpret_cast<HSURF>(h);
  SurfacesByObject()[&surface->so] = surface.get();
  Surfaces()[h] = std::move(surface);
  return reinterpret_cast<HSURF>(h);
}

}  // namespace

std::mutex &EngineLock() {
  static auto *lock = new std::mutex;
  return *lock;
}

EngDevice *FindDevice(HDEV hdev) {
  auto it = Devices().find(reinterpret_cast<uintptr_t>(hdev));
  return it == Devices().end() ? nullptr : it->second.get();
}

EngSurface *FindSurface(HSURF hsurf) {
  auto it = Surfaces().find(reinterpret_cast<uintptr_t>(hsurf));
  return it == Surfaces().end() ? nullptr : it->second.get();
}

EngSurface *SurfaceOf(SURFOBJ *pso) {
  auto it = SurfacesByObject().find(pso);
  return it == SurfacesByObject().end() ? nullptr : it->second;
}

int FormatBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

std::vector<RGBQUAD> SurfacePalette(const EngSurface &surface) {
  int bits = FormatBits(surface.so.iBitmapFormat);
  if (EngDevice *device = FindDevice(surface.so.hdev)) {
    if (EngPalette *pal = FindPalette(device->info.palette); pal && pal->mode == PAL_INDEXED) {
      std::vector<RGBQUAD> colors;
      for (ULONG c : pal->colors)
        colors.push_back(RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0});
      // A palette the format cannot index (the 8-bit gray ramp of a 1-bit band) is not its own.
      bool fits = bits > 8 || colors.size() <= (size_t{1} << bits);
      if (fits && !colors.empty()) return colors;
    }
  }
  return bits <= 8 ? gdi::DefaultPalette(bits) : std::vector<RGBQUAD>{};
}

}  // namespace winddi

using namespace winddi;

namespace winplat::ddi {

HDEV CreateDevice(DeviceInfo info) {
  std::lock_guard lock(EngineLock());
  auto device = std::make_unique<EngDevice>();
  device->info = std::move(info);
  uintptr_t h = NewHandle();
  Devices()[h] = std::move(device);
  return reinterpret_cast<HDEV>(h);
}

void DeleteDevice(HDEV hdev) {
  std::lock_guard lock(EngineLock());
  Devices().erase(reinterpret_cast<uintptr_t>(hdev));
  InvalidateAbortCache();
}

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  std::lock_guard lock(EngineLock());
  if (EngDevice *device = FindDevice(hdev)) device->dhpdev = dhpdev;
}

ULONG DeviceColor(HDEV hdev, COLORREF color) {
  color &= 0x00FFFFFF;
  std::lock_guard lock(EngineLock());
  EngDevice *device = FindDevice(hdev);
  if (!device) return color;
  if (device->grayHalftone) return HalftoneGray(color);
  EngPalette *pal = FindPalette(device->info.palette);
  if (!pal || pal->mode != PAL_INDEXED) return color;
  std::vector<RGBQUAD> colors;
  for (ULONG c : pal->colors)
    colors.push_back(RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0});
  return static_cast<ULONG>(gdi::NearestPaletteIndex(colors, color));
}

void SetDeviceJob(HDEV hdev, std::shared_ptr<const spool::JobCancelState> job) {
  std::lock_guard lock(EngineLock());
  if (EngDevice *device = FindDevice(hdev)) device->job = std::move(job);
  InvalidateAbortCache();
}

bool QuerySurface(HSURF hsurf, SurfaceInfo *info) {
  std::lock_guard lock(EngineLock());
  EngSurface *s = FindSurface(hsurf);
  if (!s || !info) return false;
  info->type = s->so.iType;
  info->hooks = s->hooks;
  info->banding = s->banding;
  info->hdev = s->so.hdev;
  info->size = s->so.sizlBitmap;
  info->format = s->so.iBitmapFormat;
  return true;
}

std::shared_ptr<gdi::Surface> PixelsOf(SURFOBJ *pso) {
  std::lock_guard lock(EngineLock());
  EngSurface *s = SurfaceOf(pso);
  if (!s || s->so.iType != STYPE_BITMAP || !s->so.pvBits) return nullptr;
  auto out = std::make_shared<gdi::Surface>();
  out->width = s->so.sizlBitmap.cx;
  out->height = s->so.sizlBitmap.cy;
  out->bitsPerPixel = FormatBits(s->so.iBitmapFormat);
  out->stride = s->so.lDelta < 0 ? -s->so.lDelta : s->so.lDelta;
  out->bottomUp = s->so.lDelta < 0;
  out->bits = static_cast<uint8_t *>(s->so.pvBits);
  out->palette = SurfacePalette(*s);
  return out;
}

}  // namespace winplat::ddi

HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  int bits = FormatBits(iFormat);
  if (bits == 0 || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int64_t minStride = (int64_t{sizl.cx} * bits + 7) / 8;
  int64_t stride = lWidth;
  if (!pvBits && stride == 0) stride = gdi::DibStride(sizl.cx, bits);
  if (stride < minStride || stride * sizl.cy > kMaxBitmapBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = std::make_unique<EngSurface>();
  size_t bytes = static_cast<size_t>(stride * sizl.cy);
  if (!pvBits) {
    try {
      s->storage.assign(bytes, 0);
    } catch (const std::bad_alloc &) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    pvBits = s->storage.data();
  }
  s->so.sizlBitmap = sizl;
  s->so.cjBits = static_cast<ULONG>(bytes);
  s->so.pvBits = pvBits;
  bool topDown = fl & BMF_TOPDOWN;
  s->so.lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
  s->so.pvScan0 = topDown ? pvBits : static_cast<uint8_t *>(pvBits) + (sizl.cy - 1) * stride;
  s->so.iBitmapFormat = iFormat;
  s->so.iType = STYPE_BITMAP;
  s->so.fjBitmap = static_cast<USHORT>(fl & 0xFFFF);
  std::lock_guard lock(EngineLock());
  return reinterpret_cast<HBITMAP>(AddSurface(std::move(s)));
}

static HSURF CreateDeviceManaged(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat, USHORT type) {
  if (FormatBits(iFormatCompat) == 0 || sizl.cx <= 0 || sizl.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = std::make_unique<EngSurface>();
  s->so.dhsurf = dhsurf;
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = type;
  std::lock_guard lock(EngineLock());
  return AddSurface(std::move(s));
}

HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  return CreateDeviceManaged(dhsurf, sizl, iFormatCompat, STYPE_DEVICE);
}

HBITMAP APIENTRY EngCreateDeviceBitmap(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  return reinterpret_cast<HBITMAP>(CreateDeviceManaged(dhsurf, sizl, iFormatCompat, STYPE_DEVBITMAP));
}

BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  std::lock_guard lock(EngineLock());
  EngSurface *s = FindSurface(hsurf);
  EngDevice *device = FindDevice(hdev);
  if (!s || !device || (flHooks & ~static_cast<FLONG>(HOOK_FLAGS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->so.hdev = hdev;
  s->so.dhpdev = device->dhpdev;
  s->hooks = flHooks;
  InvalidateAbortCache();
  return TRUE;
}

SURFOBJ *APIENTRY EngLockSurface(HSURF hsurf) {
  std::lock_guard lock(EngineLock());
  EngSurface *s = FindSurface(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++s->locks;
  return &s->so;
}

VOID APIENTRY EngUnlockSurface(SURFOBJ *pso) {
  std::lock_guard lock(EngineLock());
  if (EngSurface *s = SurfaceOf(pso); s && s->locks > 0) --s->locks;
}

BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  std::lock_guard lock(EngineLock());
  EngSurface *s = FindSurface(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SurfacesByObject().erase(&s->so);
  InvalidateAbortCache();
  Surfaces().erase(reinterpret_cast<uintptr_t>(hsurf));
  return TRUE;
}

BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  std::lock_guard lock(EngineLock());
  EngSurface *s = FindSurface(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  s->banding = true;
  return TRUE;
}
