// The sheet exports: DrvDocumentPropertySheets and DrvDevicePropertySheets through the common
// property-sheet protocol, and the DocumentProperties call without pages.
#include <cstring>
#include <memory>

#include "commctrl.h"
#include "compstui.h"
#include "devmode.h"
#include "language.h"
#include "pages.h"
#include "ui_context.h"
#include "winddiui.h"
#include "winspool.h"

using namespace driverui;

namespace {

constexpr UINT kDocumentControls = 0x3FFF;
constexpr ULONG_PTR kSheetIcon = 64082;

struct PageEntry {
  WORD templateId;
  UINT titleId;
  DLGPROC proc;
};

const PageEntry kDocumentPages[] = {
    {111, 106, BasicPageProc},
    {693, 216, PaperPageProc},
    {626, 126, LayoutPageProc},
    {645, 224, WatermarkPageProc},
};
const PageEntry kDevicePage = {651, 275, DevicePageProc};

UINT CALLBACK PropSheetPageProc(HWND window, UINT message, LPPROPSHEETPAGEW page) {
  switch (message) {
    case PSPCB_RELEASE: {
      auto *context = page ? reinterpret_cast<UIContext *>(page->lParam) : nullptr;
      if (context && context->changed) ApplySettings(window, context);
      return 1;
    }
    case PSPCB_CREATE: return 1;
    default: return 0;
  }
}

// The page of |entry| for the session, when its template exists in |module|.
bool MakePage(const PageEntry &entry, HMODULE module, UIContext *context, WCHAR (&title)[258], PROPSHEETPAGEW *page) {
  if (!FindResourceW(module, MAKEINTRESOURCEW(entry.templateId), RT_DIALOG)) return false;
  *page = PROPSHEETPAGEW{};
  page->dwSize = sizeof(PROPSHEETPAGEW);
  page->dwFlags = PSP_USEICONID | PSP_HASHELP;
  page->hInstance = module;
  title[0] = 0;
  if (LoadStringW(module, entry.titleId, title, 258) > 0) {
    page->dwFlags |= PSP_USETITLE;
    page->pszTitle = title;
  }
  page->pszTemplate = MAKEINTRESOURCEW(entry.templateId);
  page->pfnDlgProc = entry.proc;
  page->lParam = reinterpret_cast<LPARAM>(context);
  HANDLE actCtx = LanguageActCtx();
  if (actCtx != INVALID_HANDLE_VALUE) {
    page->hActCtx = actCtx;
    page->dwFlags |= PSP_USEFUSIONCONTEXT;
  }
  return true;
}

// INIT of either sheet: the session's pages handed to the host; 1, or -1 with the context freed.
LONG AddPages(PPROPSHEETUI_INFO info, UIContext *context, const PageEntry *entries, int count) {
  if (!SharedLanguageModule()) {
    FreeUIContext(context);
    return -1;
  }
  HMODULE module = context->languageDll ? context->languageDll : SharedLanguageModule();
  PROPSHEETPAGEW pages[4];
  int made = 0;
  for (int i = 0; i < count; ++i)
    if (MakePage(entries[i], module, context, context->pageTitles[made], &pages[made])) ++made;
  if (made == 0) {
    FreeUIContext(context);
    return -1;
  }
  pages[0].dwFlags |= PSP_USECALLBACK | PSP_HASHELP | PSP_USEICONID;
  pages[0].pfnCallback = PropSheetPageProc;
  context->pfnComPropSheet = info->pfnComPropSheet;
  context->hComPropSheet = info->hComPropSheet;
  for (int i = 0; i < made; ++i)
    if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&pages[i]), 0))
      break;
  info->UserData = reinterpret_cast<ULONG_PTR>(context);
  info->Result = 0;
  return 1;
}

LONG InfoHeader(UIContext *context, LPWSTR printerName, PPROPSHEETUI_INFO_HEADER header) {
  if (!context || !header) return -1;
  header->Flags = PSUIHDRF_PROPTITLE;
  header->pTitle = printerName;
  header->hInst = context->languageDll;
  header->IconID = kSheetIcon;
  return 1;
}

// The reasons after INIT, which both sheets answer alike.
LONG LaterReason(PPROPSHEETUI_INFO info, UIContext *context, LPWSTR printerName, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return InfoHeader(context, printerName, reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam));
    case PROPSHEETUI_REASON_SET_RESULT:
      if (!context || !lParam) return -1;
      ApplySettings(nullptr, context);
      info->Result = reinterpret_cast<SETRESULT_INFO *>(lParam)->Result;
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      FreeUIContext(context);
      info->UserData = 0;
      return 1;
    default: return -1;
  }
}

LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER *header) {
  if (!header) return 0;
  // The caller's cbOut is what its output buffer holds: nothing is written beyond it.
  const DWORD capacity = header->cbOut;
  header->cbOut = kDevmodeSize;
  if (header->fMode == 0 || !header->pdmOut) return kDevmodeSize;
  UIContext *context = CreateUIContext(header->hPrinter, header->pdmIn);
  if (!context) return -1;
  BOOL ok = TRUE;
  if (header->fMode & (DM_UPDATE | DM_COPY))
    ok = CopyDevmodeOut(&context->devmode, header->pdmIn, header->pdmOut, capacity);
  FreeUIContext(context);
  if (!ok) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return ok ? 1 : -1;
}

}  // namespace

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  INITCOMMONCONTROLSEX controls{sizeof controls, kDocumentControls};
  InitCommonControlsEx(&controls);
  if (!pPSUIInfo) return DocumentPropertiesNoUI(reinterpret_cast<DOCUMENTPROPERTYHEADER *>(lParam));
  auto *header = reinterpret_cast<DOCUMENTPROPERTYHEADER *>(pPSUIInfo->lParamInit);
  auto *context = reinterpret_cast<UIContext *>(pPSUIInfo->UserData);
  switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      if (!header) return -1;
      UIContext *made = CreateUIContext(header->hPrinter, header->pdmIn);
      if (!made) return -1;
      made->deviceSheet = 0;
      made->readOnly = (header->fMode & DM_NOPERMISSION) != 0;
      made->callerLParam = reinterpret_cast<LPARAM>(header);
      return AddPages(pPSUIInfo, made, kDocumentPages, 4);
    }
    default: return LaterReason(pPSUIInfo, context, header ? header->pszPrinterName : nullptr, lParam);
  }
}

LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!pPSUIInfo) return -1;
  auto *header = reinterpret_cast<DEVICEPROPERTYHEADER *>(pPSUIInfo->lParamInit);
  auto *context = reinterpret_cast<UIContext *>(pPSUIInfo->UserData);
  switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      if (!header) return -1;
      UIContext *made = CreateUIContext(header->hPrinter, nullptr);
      if (!made) return -1;
      made->deviceSheet = 1;
      made->readOnly = (header->Flags & DPS_NOPERMISSION) != 0;
      made->callerLParam = reinterpret_cast<LPARAM>(header);
      return AddPages(pPSUIInfo, made, &kDevicePage, 1);
    }
    default: return LaterReason(pPSUIInfo, context, header ? header->pszPrinterName : nullptr, lParam);
  }
}
