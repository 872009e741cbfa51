// Device contexts: creation (memory, display, window surfaces), SaveDC/RestoreDC, SelectObject,
// GetCurrentObject and GetDeviceCaps.
#include <cstring>

#include "gdi_private.h"
#include "winplat/root.h"
#include "winplat/text.h"

namespace gdi32 {

DcObject::~DcObject() = default;

Surface *DcObject::surface() const {
  if (type == DcType::kSurface) return windowSurface.get();
  auto bm = bitmap();
  return bm ? bm->surface.get() : nullptr;
}

std::shared_ptr<Surface> DcObject::surfacePtr() const {
  if (type == DcType::kSurface) return windowSurface;
  auto bm = bitmap();
  return bm ? bm->surface : nullptr;
}

std::shared_ptr<BitmapObject> DcObject::bitmap() const {
  if (type != DcType::kMemory || !state.bitmap.object) return nullptr;
  return std::static_pointer_cast<BitmapObject>(state.bitmap.object);
}

SIZE DcObject::DeviceSize() const {
  switch (type) {
    case DcType::kSurface: return clientSize;
    case DcType::kMemory: {
      Surface *s = surface();
      return s ? SIZE{s->width, s->height} : SIZE{1, 1};
    }
    case DcType::kPrinter: return printerSize;
    case DcType::kDisplay: break;
  }
  return winplat::gdi::ScreenSize();
}

int DcObject::Caps(int index) const {
  if (printer) return printer->Caps(index);
  SIZE screen = winplat::gdi::ScreenSize();
  int dpi = winplat::gdi::ScreenLogPixels();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return static_cast<int>((screen.cx * 254 / dpi + 5) / 10);
    case VERTSIZE: return static_cast<int>((screen.cy * 254 / dpi + 5) / 10);
    case HORZRES:
    case DESKTOPHORZRES: return screen.cx;
    case VERTRES:
    case DESKTOPVERTRES: return screen.cy;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
    case CURVECAPS: return 511;
    case LINECAPS: return 254;
    case POLYGONALCAPS: return 255;
    case TEXTCAPS: return 0x7807;
    case CLIPCAPS: return CP_RECTANGLE;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_PREMULT_ALPHA;
    case VREFRESH: return 60;
  }
  return 0;
}

const Region &DcObject::Clip() {
  if (clipCache_) return *clipCache_;
  Region visible;
  POINT o = Origin();
  if (type == DcType::kSurface) {
    RECT bounds{0, 0, windowSurface ? windowSurface->width : 0, windowSurface ? windowSurface->height : 0};
    visible = (visibleOverride ? *visibleOverride : Region(clipRect)).Intersect(bounds);
  } else {
    SIZE size = DeviceSize();
    visible = Region(RECT{0, 0, size.cx, size.cy});
  }
  if (state.clip) {
    Region clip = *state.clip;
    clip.Offset(o.x, o.y);
    visible = visible.Combine(clip, RGN_AND);
  }
  clipCache_ = std::move(visible);
  return *clipCache_;
}

std::shared_ptr<DcObject> LookupDc(HDC dc) {
  auto object = Lookup<DcObject>(dc, GdiKind::DC);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

void Select(Selection &slot, HGDIOBJ handle, std::shared_ptr<GdiObject> object) {
  RetainSelection(handle);
  HGDIOBJ old = slot.handle;
  slot.handle = handle;
  slot.object = std::move(object);
  ReleaseSelection(old);
}

void RetainState(const DcState &state) {
  for (const Selection *s : {&state.pen, &state.brush, &state.font, &state.bitmap, &state.palette})
    RetainSelection(s->handle);
}

void ReleaseState(const DcState &state) {
  for (const Selection *s : {&state.pen, &state.brush, &state.font, &state.bitmap, &state.palette})
    ReleaseSelection(s->handle);
}

namespace {

void SelectDefaults(DcObject &dc, HGDIOBJ font) {
  Select(dc.state.pen, StockObject(BLACK_PEN), winplat::gdi::LookupGdiObject(StockObject(BLACK_PEN)));
  Select(dc.state.brush, StockObject(WHITE_BRUSH), winplat::gdi::LookupGdiObject(StockObject(WHITE_BRUSH)));
  Select(dc.state.palette, StockObject(DEFAULT_PALETTE), winplat::gdi::LookupGdiObject(StockObject(DEFAULT_PALETTE)));
  if (font) Select(dc.state.font, font, winplat::gdi::LookupGdiObject(font));
  if (dc.type == DcType::kMemory) {
    HBITMAP stock = StockBitmap();
    Select(dc.state.bitmap, stock, winplat::gdi::LookupGdiObject(stock));
  }
}

HDC InsertDc(std::shared_ptr<DcObject> dc) {
  HDC handle = static_cast<HDC>(winplat::gdi::InsertGdiObject(dc));
  if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

}  // namespace

HDC AddDc(std::shared_ptr<DcObject> dc) {
  HGDIOBJ font = StockObject(SYSTEM_FONT);  // before our lock: the text code makes it
  GdiGuard guard(GdiLock());
  SelectDefaults(*dc, font);
  return InsertDc(dc);
}

namespace {

HDC NewDc(DcType type) { return AddDc(std::make_shared<DcObject>(type)); }

bool IsDisplay(LPCWSTR driver, LPCWSTR device) {
  return (driver && winplat::EqualNoCase(winplat::wstring_view(driver), TEXT("DISPLAY"))) ||
         (!driver && device && winplat::EqualNoCase(winplat::wstring_view(device), TEXT("\\\\.\\DISPLAY1")));
}

int Setting(const char *key, int fallback, int low, int high) {
  std::string value = winplat::RootSetting(key);
  if (value.empty()) return fallback;
  char *end = nullptr;
  long v = std::strtol(value.c_str(), &end, 10);
  if (end == value.c_str() || v < low || v > high) return fallback;
  return static_cast<int>(v);
}

}  // namespace

}  // namespace gdi32

namespace winplat::gdi {

namespace {

// The display's settings, read once per machine root.
struct ScreenSettings {
  std::string root;
  SIZE size{1024, 768};
  int logPixels = 96;
};

ScreenSettings Screen() {
  static std::mutex lock;
  static ScreenSettings cached;
  std::lock_guard<std::mutex> guard(lock);
  const std::string &root = winplat::MachineRootDir();
  if (cached.root != root) {
    cached.root = root;
    cached.size = SIZE{gdi32::Setting("ScreenWidth", 1024, 320, 16384), gdi32::Setting("ScreenHeight", 768, 200, 16384)};
    cached.logPixels = gdi32::Setting("LogPixels", 96, 48, 960);
  }
  return cached;
}

}  // namespace

SIZE ScreenSize() { return Screen().size; }

int ScreenLogPixels() { return Screen().logPixels; }

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip, bool rtl) {
  return CreateSurfaceDC(std::move(surface), origin, clip, rtl,
                         SIZE{std::max<LONG>(0, clip.right - origin.x), std::max<LONG>(0, clip.bottom - origin.y)});
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip, bool rtl, SIZE clientSize) {
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGDIOBJ font = gdi32::StockObject(SYSTEM_FONT);
  auto dc = std::make_shared<gdi32::DcObject>(gdi32::DcType::kSurface);
  dc->windowSurface = std::move(surface);
  dc->origin = origin;
  dc->clipRect = clip;
  dc->clientSize = clientSize;
  if (rtl) dc->state.layout = LAYOUT_RTL;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  gdi32::SelectDefaults(*dc, font);
  return gdi32::InsertDc(dc);
}

bool SetSurfaceDCGeometry(HDC hdc, POINT origin, RECT clip, SIZE clientSize) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc || dc->type != gdi32::DcType::kSurface) return false;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  dc->origin = origin;
  dc->clipRect = clip;
  dc->clientSize = clientSize;
  dc->ClipChanged();
  return true;
}

bool SetSurfaceDCVisibleRegion(HDC hdc, HRGN region) {
  auto dc = gdi32::LookupDc(hdc);
  if (!dc || dc->type != gdi32::DcType::kSurface) return false;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  if (!region) {
    dc->visibleOverride.reset();
  } else {
    auto rgn = gdi32::Lookup<gdi32::RegionObject>(region, GdiKind::Region);
    if (!rgn) return false;
    dc->visibleOverride = rgn->region.Intersect(dc->clipRect);
  }
  dc->ClipChanged();
  return true;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC hdc) {
  auto dc = gdi32::Lookup<gdi32::DcObject>(hdc, GdiKind::DC);
  if (!dc) return nullptr;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  return dc->surfacePtr();
}

bool SurfaceOriginOfDC(HDC hdc, POINT *origin) {
  auto dc = gdi32::Lookup<gdi32::DcObject>(hdc, GdiKind::DC);
  if (!dc || !origin) return false;
  gdi32::GdiGuard guard(gdi32::GdiLock());
  *origin = dc->Origin();
  return true;
}

}  // namespace winplat::gdi

using namespace gdi32;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (hdc && !LookupDc(hdc)) return nullptr;
  return NewDc(DcType::kMemory);
}

HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void *pdm) {
  if (IsDisplay(pwszDriver, pwszDevice)) return NewDc(DcType::kDisplay);
  return CreatePrinterDc(pwszDriver, pwszDevice, static_cast<const DEVMODEW *>(pdm), false);
}

HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const void *pdm) {
  if (IsDisplay(pszDriver, pszDevice)) return NewDc(DcType::kDisplay);
  return CreatePrinterDc(pszDriver, pszDevice, static_cast<const DEVMODEW *>(pdm), true);
}

HDC WINAPI CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void *pdm) {
  winplat::wstring driver = pszDriver ? winplat::FromAnsi(pszDriver) : winplat::wstring();
  winplat::wstring device = pszDevice ? winplat::FromAnsi(pszDevice) : winplat::wstring();
  winplat::wstring port = pszPort ? winplat::FromAnsi(pszPort) : winplat::wstring();
  // A printer's DEVMODE comes in its ANSI layout: the driver reads the wide one.
  std::vector<uint8_t> wide;
  if (pdm && !IsDisplay(pszDriver ? driver.c_str() : nullptr, pszDevice ? device.c_str() : nullptr)) {
    wide = WideDevmode(pdm);
    if (wide.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    pdm = wide.data();
  }
  return CreateDCW(pszDriver ? driver.c_str() : nullptr, pszDevice ? device.c_str() : nullptr,
                   pszPort ? port.c_str() : nullptr, pdm);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // The printer goes after the handle, outside every lock: closing it calls the driver.
  std::shared_ptr<winplat::gdi::PrinterDevice> printer;
  {
    GdiGuard guard(GdiLock());
    if (auto bm = dc->bitmap()) bm->selectedInto = nullptr;
    ReleaseState(dc->state);
    for (const DcState &s : dc->saved) ReleaseState(s);
    dc->state = DcState();
    dc->saved.clear();
    printer = std::move(dc->printer);
  }
  dc.reset();
  BOOL removed = RemoveObjectHandle(hdc) ? TRUE : FALSE;
  printer.reset();
  return removed;
}

int WINAPI SaveDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  GdiGuard guard(GdiLock());
  RetainState(dc->state);
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  GdiGuard guard(GdiLock());
  int count = static_cast<int>(dc->saved.size());
  int index = nSavedDC > 0 ? nSavedDC - 1 : count + nSavedDC;
  if (nSavedDC == 0 || index < 0 || index >= count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto oldBitmap = dc->bitmap();
  ReleaseState(dc->state);
  dc->state = std::move(dc->saved[static_cast<size_t>(index)]);
  for (int i = index + 1; i < count; ++i) ReleaseState(dc->saved[static_cast<size_t>(i)]);
  dc->saved.resize(static_cast<size_t>(index));
  auto newBitmap = dc->bitmap();
  if (oldBitmap != newBitmap) {
    if (oldBitmap) oldBitmap->selectedInto = nullptr;
    if (newBitmap && !newBitmap->stock) newBitmap->selectedInto = hdc;
  }
  dc->ClipChanged();
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  auto object = winplat::gdi::LookupGdiObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind() == GdiKind::Region) {
    int type = SelectClipRgn(hdc, static_cast<HRGN>(h));
    return type == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(type));
  }
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  GdiGuard guard(GdiLock());
  Selection *slot = nullptr;
  switch (object->kind()) {
    case GdiKind::Pen: slot = &dc->state.pen; break;
    case GdiKind::Brush: slot = &dc->state.brush; break;
    case GdiKind::Font: slot = &dc->state.font; break;
    case GdiKind::Bitmap: {
      if (dc->type != DcType::kMemory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto bitmap = std::static_pointer_cast<BitmapObject>(object);
      if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != hdc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      if (auto old = dc->bitmap()) old->selectedInto = nullptr;
      if (!bitmap->stock) bitmap->selectedInto = hdc;
      slot = &dc->state.bitmap;
      dc->ClipChanged();
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
  HGDIOBJ previous = slot->handle;
  Select(*slot, h, std::move(object));
  return previous;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  GdiGuard guard(GdiLock());
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->state.pen.handle;
    case OBJ_BRUSH: return dc->state.brush.handle;
    case OBJ_FONT: return dc->state.font.handle;
    case OBJ_PAL: return dc->state.palette.handle;
    case OBJ_BITMAP: return dc->type == DcType::kMemory ? dc->state.bitmap.handle : nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  GdiGuard guard(GdiLock());
  return dc->Caps(index);
}

BOOL WINAPI GdiFlush(void) { return TRUE; }
