// The printer device of a printer DC: the printer opened in the spooler, its rendering DLL
// loaded once per process, a PDEV on the DC's DEVMODE, the spooler job of StartDocW and the
// document, page and escape calls in GDI's order.
#include <algorithm>
#include <cstring>
#include <map>

#include "engine_private.h"
#include "printer_private.h"
#include "winplat/text.h"
#include "winddiui.h"
#include "winspool.h"

namespace winddi {

namespace ddi = winplat::ddi;

namespace {

// Rendering DLLs stay loaded while any DC uses them: DrvEnableDriver runs once per load, and
// DrvDisableDriver when the last DC of the driver is gone.
std::shared_ptr<ddi::Driver> LoadDriver(const std::u16string &path, DWORD *error) {
  static std::recursive_mutex lock;
  static std::map<std::u16string, std::weak_ptr<ddi::Driver>> loaded;
  std::u16string key = winplat::Upcase(path);
  std::lock_guard guard(lock);
  if (auto driver = loaded[key].lock()) return driver;
  auto driver = ddi::Driver::Load(path, error);
  if (driver) loaded[key] = driver;
  return driver;
}

// The bytes of a caller's DEVMODE (public part and driver extra); false for one no driver
// could read.
bool CopyDevmode(const DEVMODEW *dm, std::vector<uint8_t> *out) {
  constexpr size_t kMinimum = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (dm->dmSize < kMinimum || dm->dmSize > 0x4000) return false;
  const auto *bytes = reinterpret_cast<const uint8_t *>(dm);
  out->assign(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
  return true;
}

// The printer's default DEVMODE from its driver's user interface; empty when it has none.
std::vector<uint8_t> DefaultDevmode(HANDLE printer, const std::u16string &name) {
  LPWSTR device = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name.c_str()));
  LONG size = DocumentPropertiesW(nullptr, printer, device, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) || size > 0x10000) return {};
  std::vector<uint8_t> dm(static_cast<size_t>(size), 0);
  if (DocumentPropertiesW(nullptr, printer, device, reinterpret_cast<DEVMODEW *>(dm.data()), nullptr, DM_OUT_BUFFER) !=
      IDOK)
    return {};
  const auto *d = reinterpret_cast<const DEVMODEW *>(dm.data());
  if (static_cast<size_t>(d->dmSize) + d->dmDriverExtra > dm.size()) return {};
  dm.resize(static_cast<size_t>(d->dmSize) + d->dmDriverExtra);
  return dm;
}

std::u16string DriverPath(HANDLE printer, DWORD *error) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) {
    *error = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER);
    return {};
  }
  std::vector<BYTE> info(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) {
    *error = GetLastError();
    return {};
  }
  const auto *di = reinterpret_cast<const DRIVER_INFO_2W *>(info.data());
  if (!di->pDriverPath || !*di->pDriverPath) {
    *error = ERROR_UNKNOWN_PRINTER_DRIVER;
    return {};
  }
  return std::u16string(reinterpret_cast<const char16_t *>(di->pDriverPath));
}

bool IsGrayHalftone(HDEV hdev) {
  std::lock_guard lock(EngineLock());
  EngDevice *device = FindDevice(hdev);
  return device && device->grayHalftone;
}

class PrinterDc final : public winplat::gdi::PrinterDevice {
 public:
  static std::unique_ptr<PrinterDc> Open(const std::u16string &name, const DEVMODEW *devmode, bool infoOnly,
                                         DWORD *error) {
    std::unique_ptr<PrinterDc> dc(new PrinterDc);
    dc->name_ = name;
    dc->infoOnly_ = infoOnly;
    // The DC's DEVMODE is its jobs' DEVMODE, as the spooler and the driver's events see them.
    PRINTER_DEFAULTSW defaults{nullptr, const_cast<DEVMODEW *>(devmode), PRINTER_ACCESS_USE};
    LPWSTR printerName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name.c_str()));
    bool opened = OpenPrinterW(printerName, &dc->printer_, &defaults);
    if (!opened && devmode) {
      defaults.pDevMode = nullptr;
      opened = OpenPrinterW(printerName, &dc->printer_, &defaults);
    }
    if (!opened) {
      *error = GetLastError() ? GetLastError() : static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME);
      dc->printer_ = nullptr;
      return nullptr;
    }
    std::u16string path = DriverPath(dc->printer_, error);
    if (path.empty()) return nullptr;
    dc->driver_ = LoadDriver(path, error);
    if (!dc->driver_) return nullptr;
    ddi::Pdev::Options options;
    if (!dc->OptionsFor(devmode, &options, error)) return nullptr;
    dc->pdev_ = ddi::Pdev::Enable(dc->driver_, std::move(options), error);
    if (!dc->pdev_) return nullptr;
    dc->Adopt();
    return dc;
  }

  ~PrinterDc() override {
    if (docOpen_) AbortDoc();
    pdev_.reset();
    if (printer_) ClosePrinter(printer_);
  }

  int Caps(int index) const override { return CapsOfGdiInfo(pdev_->gdiInfo(), index); }
  SIZE Size() const override { return size_; }

  int StartDoc(const DOCINFOW &doc) override {
    if (infoOnly_ || docOpen_) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string docName = doc.lpszDocName ? reinterpret_cast<const char16_t *>(doc.lpszDocName) : u"";
    DOC_INFO_1W info{const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(docName.c_str())), const_cast<LPWSTR>(doc.lpszOutput),
                     const_cast<LPWSTR>(doc.lpszDatatype)};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    if (!job) return SP_ERROR;
    pdev_->SetJob(winplat::spool::CurrentJobCancelState(printer_));
    auto start = pdev_->Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    SetLastError(0);
    if (start && !start(pdev_->surfobj(), reinterpret_cast<LPWSTR>(docName.data()), job)) {
      DWORD error = GetLastError();
      AbortPrinter(printer_);
      pdev_->SetJob(nullptr);
      return Fail(error ? error : static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    }
    docOpen_ = true;
    // As GDI does once the job has its id: the driver's user-interface module hears of it.
    DocumentEvent(printer_, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr);
    return static_cast<int>(job);
  }

  int StartPage() override {
    if (!docOpen_ || pageOpen_) return Fail(ERROR_INVALID_PARAMETER);
    recorder_.Clear();
    if (!StartPagePrinter(printer_)) return SP_ERROR;
    // A banding surface starts its page at DrvStartBanding, when the page is played.
    if (!Banding()) {
      auto start = pdev_->Hook<PFN_DrvStartPage>(INDEX_DrvStartPage);
      if (start && !start(pdev_->surfobj())) return Failed();
    }
    pageOpen_ = true;
    return 1;
  }

  int EndPage() override {
    if (!pageOpen_) return Fail(ERROR_INVALID_PARAMETER);
    pageOpen_ = false;
    std::vector<RecordedOperation> recorded = recorder_.Take();
    ddi::SurfaceInfo info;
    ddi::QuerySurface(pdev_->surface(), &info);
    PlayTarget target{pdev_.get(), pdev_->surfobj(), info.hooks};
    std::vector<ddi::Pdev::PageOperation> operations;
    operations.reserve(recorded.size());
    for (auto &op : recorded)
      operations.push_back([&target, &op](const ddi::Pdev::Band &band) { return op(target, band); });
    SetLastError(0);
    if (!pdev_->RenderPage(operations)) return Failed();
    // The spooler counts the document's pages.
    return EndPagePrinter(printer_) ? 1 : SP_ERROR;
  }

  int EndDoc() override {
    if (!docOpen_) return Fail(ERROR_INVALID_PARAMETER);
    if (pageOpen_ && EndPage() <= 0) {
      AbortDoc();
      return SP_ERROR;
    }
    docOpen_ = false;
    auto end = pdev_->Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    SetLastError(0);
    bool ended = !end || end(pdev_->surfobj(), 0);
    DWORD error = GetLastError();
    pdev_->SetJob(nullptr);
    if (!ended) {
      // What the driver could not finish is not delivered as if it were whole.
      AbortPrinter(printer_);
      return Fail(error ? error : static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    }
    return EndDocPrinter(printer_) ? 1 : SP_ERROR;
  }

  int AbortDoc() override {
    if (!docOpen_) return Fail(ERROR_INVALID_PARAMETER);
    docOpen_ = pageOpen_ = false;
    recorder_.Clear();
    if (auto end = pdev_->Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)) end(pdev_->surfobj(), ED_ABORTDOC);
    pdev_->SetJob(nullptr);
    AbortPrinter(printer_);
    return 1;
  }

  int Escape(int escape, int inSize, const void *in, int outSize, void *out) override {
    auto hook = pdev_->Hook<PFN_DrvEscape>(INDEX_DrvEscape);
    if (!hook) return 0;
    return static_cast<int>(hook(pdev_->surfobj(), static_cast<ULONG>(escape), static_cast<ULONG>(inSize),
                                 const_cast<void *>(in), static_cast<ULONG>(outSize), out));
  }

  bool Reset(const DEVMODEW *devmode) override {
    if (pageOpen_) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    DWORD error = 0;
    ddi::Pdev::Options options;
    if (!OptionsFor(devmode, &options, &error)) {
      SetLastError(error);
      return false;
    }
    auto fresh = ddi::Pdev::Reset(*pdev_, std::move(options), &error);
    if (!fresh) {
      SetLastError(error);
      return false;
    }
    if (docOpen_) fresh->SetJob(winplat::spool::CurrentJobCancelState(printer_));
    pdev_ = std::move(fresh);
    Adopt();
    return true;
  }

  bool Blit(const winplat::gdi::DeviceBlitParams &params, const winplat::gdi::DrawColors &colors, POINT brushOrigin,
            const winplat::gdi::Region &clip) override {
    return recorder_.Blit(params, colors, brushOrigin, clip);
  }
  bool Paint(const winplat::gdi::Region &area, const winplat::gdi::BrushSpec &brush,
             const winplat::gdi::DrawColors &colors, POINT brushOrigin, uint8_t rop) override {
    return recorder_.Paint(area, brush, colors, brushOrigin, rop);
  }
  bool AlphaBlend(const RECT &destRect, const winplat::gdi::Surface &source, const RECT &sourceRect, BLENDFUNCTION blend,
                  const winplat::gdi::Region &clip) override {
    return recorder_.AlphaBlend(destRect, source, sourceRect, blend, clip);
  }
  void BlendCoverage(const RECT &box, const uint8_t *coverage, int stride, COLORREF color,
                     const winplat::gdi::Region &clip) override {
    recorder_.BlendCoverage(box, coverage, stride, color, clip);
  }

 private:
  PrinterDc() = default;

  static int Fail(DWORD error) {
    SetLastError(error);
    return SP_ERROR;
  }
  // A driver call failed: the cancelled job says so, else the driver's own error.
  int Failed() {
    DWORD error = GetLastError();
    auto job = winplat::spool::CurrentJobCancelState(printer_);
    if (job && job->Cancelled()) error = ERROR_PRINT_CANCELLED;
    return Fail(error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE));
  }

  bool OptionsFor(const DEVMODEW *devmode, ddi::Pdev::Options *options, DWORD *error) {
    if (devmode) {
      if (!CopyDevmode(devmode, &options->devmode)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
    } else {
      options->devmode = DefaultDevmode(printer_, name_);
    }
    options->deviceName = name_;
    options->printer = printer_;
    return true;
  }

  // Takes the current PDEV's surface size and colour rule.
  void Adopt() {
    ddi::SurfaceInfo info;
    bool known = ddi::QuerySurface(pdev_->surface(), &info);
    size_ = known ? SIZE{info.size.cx, info.size.cy} : SIZE{0, 0};
    // A banding surface holds one band; the page is the whole printable area, played band by band.
    if (known && info.banding) {
      const GDIINFO &g = pdev_->gdiInfo();
      size_.cx = std::max(size_.cx, static_cast<LONG>(g.ulHorzRes));
      size_.cy = std::max(size_.cy, static_cast<LONG>(g.ulVertRes));
    }
    // An engine bitmap needs no hooks: the engine draws everything on it.
    FLONG hooks = known && info.type == STYPE_BITMAP ? ~FLONG{0} : info.hooks;
    recorder_.SetDevice(IsGrayHalftone(pdev_->hdev()), hooks);
  }

  bool Banding() const {
    ddi::SurfaceInfo info;
    return ddi::QuerySurface(pdev_->surface(), &info) && info.banding;
  }

  std::u16string name_;
  bool infoOnly_ = false;
  HANDLE printer_ = nullptr;
  std::shared_ptr<ddi::Driver> driver_;
  std::unique_ptr<ddi::Pdev> pdev_;
  SIZE size_{0, 0};
  bool docOpen_ = false;
  bool pageOpen_ = false;
  PageRecorder recorder_;
};

std::unique_ptr<winplat::gdi::PrinterDevice> OpenPrinterDevice(const std::u16string &printer, const DEVMODEW *devmode,
                                                                bool infoOnly, DWORD *error) {
  DWORD dummy = 0;
  return PrinterDc::Open(printer, devmode, infoOnly, error ? error : &dummy);
}

// Loading the engine is what makes printer DCs possible.
[[maybe_unused]] const bool g_registered = (RegisterPrinterDevices(), true);

}  // namespace

void RegisterPrinterDevices() { winplat::gdi::SetPrinterDeviceFactory(&OpenPrinterDevice); }

int CapsOfGdiInfo(const GDIINFO &g, int index) {
  // Sizes in millimetres; a negative value is micrometres.
  auto millimetres = [](ULONG v) {
    LONG s = static_cast<LONG>(v);
    return s < 0 ? static_cast<int>(-s / 1000) : static_cast<int>(s);
  };
  switch (index) {
    case DRIVERVERSION: return static_cast<int>(g.ulVersion);
    case TECHNOLOGY: return static_cast<int>(g.ulTechnology);
    case HORZSIZE: return millimetres(g.ulHorzSize);
    case VERTSIZE: return millimetres(g.ulVertSize);
    case HORZRES:
    case DESKTOPHORZRES: return static_cast<int>(g.ulHorzRes);
    case VERTRES:
    case DESKTOPVERTRES: return static_cast<int>(g.ulVertRes);
    case BITSPIXEL: return static_cast<int>(g.cBitsPixel);
    case PLANES: return static_cast<int>(g.cPlanes);
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS:
      if (g.ulNumColors) return static_cast<int>(g.ulNumColors);
      return g.cBitsPixel && g.cBitsPixel <= 8 ? 1 << g.cBitsPixel : -1;
    case ASPECTX: return static_cast<int>(g.ulAspectX);
    case ASPECTY: return static_cast<int>(g.ulAspectY);
    case ASPECTXY: return static_cast<int>(g.ulAspectXY);
    case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
    case PHYSICALWIDTH: return static_cast<int>(g.szlPhysSize.cx);
    case PHYSICALHEIGHT: return static_cast<int>(g.szlPhysSize.cy);
    case PHYSICALOFFSETX: return static_cast<int>(g.ptlPhysOffset.x);
    case PHYSICALOFFSETY: return static_cast<int>(g.ptlPhysOffset.y);
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case SIZEPALETTE:
    case COLORRES: return 0;
    // The engine draws every bitmap operation on the driver's behalf.
    case RASTERCAPS:
      return static_cast<int>(g.flRaster) | RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
             RC_STRETCHBLT | RC_STRETCHDIB;
    case CURVECAPS: return 511;
    case LINECAPS: return 254;
    case POLYGONALCAPS: return 255;
    case TEXTCAPS: return static_cast<int>(g.flTextCaps);
    case CLIPCAPS: return CP_RECTANGLE;
    case SHADEBLENDCAPS: return static_cast<int>(g.flShadeBlend);
  }
  return 0;
}

}  // namespace winddi
