// Printer DCs: CreateDCW/CreateICW of a printer, the document and page calls, escapes and
// ResetDCW. The printer device behind the DC (the driver engine's) does the work; GDI's lock is
// never held while it runs, since drivers make DCs of their own from inside their hooks.
#include <atomic>
#include <cstring>

#include "gdi_private.h"
#include "host_dlopen.h"
#include "winplat/text.h"

namespace winplat::gdi {

namespace {
std::atomic<PrinterDeviceFactory> g_printerFactory{nullptr};
}

void SetPrinterDeviceFactory(PrinterDeviceFactory factory) { g_printerFactory.store(factory); }

}  // namespace winplat::gdi

namespace gdi32 {

namespace {

winplat::gdi::PrinterDeviceFactory Factory() {
  auto factory = winplat::gdi::g_printerFactory.load();
  if (!factory && LoadDriverEngineLibrary()) factory = winplat::gdi::g_printerFactory.load();
  return factory;
}

// The printer of a printer DC; nullptr (ERROR_INVALID_HANDLE) for other DCs.
std::shared_ptr<winplat::gdi::PrinterDevice> PrinterOf(HDC hdc, std::shared_ptr<DcObject> *out = nullptr) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  GdiGuard guard(GdiLock());
  if (!dc->printer) SetLastError(ERROR_INVALID_HANDLE);
  if (out) *out = dc;
  return dc->printer;
}

}  // namespace

std::vector<uint8_t> WideDevmode(const void *devmodeA) {
  // The ANSI layout: 32-byte device name, the fields of the wide one up to dmCollate, a 32-byte
  // form name, then the rest as in the wide one.
  constexpr size_t kNameA = CCHDEVICENAME, kFormA = 70, kRestA = kFormA + CCHFORMNAME;
  constexpr size_t kFormW = offsetof(DEVMODEW, dmFormName), kRestW = kFormW + CCHFORMNAME * sizeof(WCHAR);
  static_assert(kRestW - kFormW - (kRestA - kFormA) == CCHFORMNAME && kFormW - kFormA == CCHDEVICENAME);
  const auto *a = static_cast<const uint8_t *>(devmodeA);
  WORD size = 0, extra = 0;
  std::memcpy(&size, a + kNameA + 4, sizeof size);
  std::memcpy(&extra, a + kNameA + 6, sizeof extra);
  if (size < kNameA + 12 || size > 0x4000) return {};
  size_t wideSize = size + CCHDEVICENAME + (size >= kRestA ? CCHFORMNAME : 0);
  std::vector<uint8_t> w(wideSize + extra, 0);
  auto name = [&](size_t from, size_t to) {
    std::u16string text =
        winplat::FromAnsi(std::string(reinterpret_cast<const char *>(a + from), strnlen(reinterpret_cast<const char *>(a + from), 32)));
    std::memcpy(w.data() + to, text.data(), std::min<size_t>(text.size(), 31) * sizeof(char16_t));
  };
  name(0, 0);
  std::memcpy(w.data() + kFormW - (kFormA - kNameA), a + kNameA, std::min<size_t>(size, kFormA) - kNameA);
  if (size >= kRestA) {
    name(kFormA, kFormW);
    std::memcpy(w.data() + kRestW, a + kRestA, size - kRestA);
  }
  WORD wideWord = static_cast<WORD>(wideSize);
  std::memcpy(w.data() + offsetof(DEVMODEW, dmSize), &wideWord, sizeof wideWord);
  std::memcpy(w.data() + wideSize, a + size, extra);
  return w;
}

HDC CreatePrinterDc(LPCWSTR driver, LPCWSTR device, const DEVMODEW *devmode, bool infoOnly) {
  if ((driver && !winplat::EqualNoCase(winplat::wstring_view(driver), TEXT("WINSPOOL"))) || !device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto factory = Factory();
  if (!factory) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  DWORD error = 0;
  std::shared_ptr<winplat::gdi::PrinterDevice> printer =
      factory(std::u16string(reinterpret_cast<const char16_t *>(device)), devmode, infoOnly, &error);
  if (!printer) {
    SetLastError(error ? error : static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    return nullptr;
  }
  auto dc = std::make_shared<DcObject>(DcType::kPrinter);
  dc->printer = printer;
  dc->printerSize = printer->Size();
  HDC handle = AddDc(dc);
  if (!handle) {
    GdiGuard guard(GdiLock());
    dc->printer.reset();
  }
  return handle;  // a failed insert closes the printer with the last reference, here
}

}  // namespace gdi32

using namespace gdi32;

HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW *lpdm) {
  std::shared_ptr<DcObject> dc;
  auto printer = PrinterOf(hdc, &dc);
  if (!printer || !printer->Reset(lpdm)) return nullptr;
  GdiGuard guard(GdiLock());
  dc->printerSize = printer->Size();
  dc->ClipChanged();
  return hdc;
}

int WINAPI StartDocW(HDC hdc, const DOCINFOW *lpdi) {
  auto printer = PrinterOf(hdc);
  if (!printer) return SP_ERROR;
  if (!lpdi || lpdi->cbSize < static_cast<int>(sizeof(int) + sizeof(LPCWSTR))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  DOCINFOW doc{};
  std::memcpy(&doc, lpdi, std::min<size_t>(static_cast<size_t>(lpdi->cbSize), sizeof(doc)));
  return printer->StartDoc(doc);
}

int WINAPI StartPage(HDC hdc) {
  auto printer = PrinterOf(hdc);
  return printer ? printer->StartPage() : SP_ERROR;
}

int WINAPI EndPage(HDC hdc) {
  std::shared_ptr<DcObject> dc;
  auto printer = PrinterOf(hdc, &dc);
  if (!printer) return SP_ERROR;
  ABORTPROC abortProc;
  {
    GdiGuard guard(GdiLock());
    abortProc = dc->abortProc;
  }
  // The application's abort procedure may end the job before the page goes out.
  if (abortProc && !abortProc(hdc, 0)) {
    printer->AbortDoc();
    return SP_APPABORT;
  }
  return printer->EndPage();
}

int WINAPI EndDoc(HDC hdc) {
  auto printer = PrinterOf(hdc);
  return printer ? printer->EndDoc() : SP_ERROR;
}

int WINAPI AbortDoc(HDC hdc) {
  auto printer = PrinterOf(hdc);
  return printer ? printer->AbortDoc() : SP_ERROR;
}

int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
  std::shared_ptr<DcObject> dc;
  if (!PrinterOf(hdc, &dc)) return SP_ERROR;
  GdiGuard guard(GdiLock());
  dc->abortProc = proc;
  return 1;
}

int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  auto printer = PrinterOf(hdc);
  if (!printer) return 0;
  if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !lpInData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return printer->Escape(iEscape, cjInput, lpInData, cjOutput, lpOutData);
}

int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  // The document escapes of old applications are GDI's own calls.
  switch (iEscape) {
    case NEWFRAME: {
      int ended = EndPage(hdc);
      return ended > 0 ? StartPage(hdc) : ended;
    }
    case ABORTDOC: return AbortDoc(hdc);
    case ENDDOC: return EndDoc(hdc);
    case STARTDOC: {
      std::u16string name;
      if (pvIn && cjIn > 0) name = winplat::FromAnsi(std::string(pvIn, strnlen(pvIn, static_cast<size_t>(cjIn))));
      DOCINFOW doc{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
      int job = StartDocW(hdc, &doc);
      return job > 0 ? StartPage(hdc) : job;
    }
    case SETABORTPROC: return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char *>(pvIn)));
    case QUERYESCSUPPORT:
      if (pvIn && cjIn >= static_cast<int>(sizeof(DWORD))) {
        DWORD queried = 0;
        std::memcpy(&queried, pvIn, sizeof(queried));
        if (queried == NEWFRAME || queried == ABORTDOC || queried == ENDDOC || queried == STARTDOC ||
            queried == SETABORTPROC || queried == QUERYESCSUPPORT)
          return PrinterOf(hdc) ? 1 : 0;
      }
      break;
  }
  return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, static_cast<LPSTR>(pvOut));
}
