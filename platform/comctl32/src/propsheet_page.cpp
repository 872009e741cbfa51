// CreatePropertySheetPageW and DestroyPropertySheetPage: pages with their callbacks and references.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "propsheet_private.h"

namespace comctl {
namespace {
std::mutex g_lock;
std::set<HPROPSHEETPAGE> &Pages() {
  static std::set<HPROPSHEETPAGE> pages;
  return pages;
}
}  // namespace

bool ValidPage(HPROPSHEETPAGE page) {
  std::lock_guard<std::mutex> lock(g_lock);
  return page && Pages().count(page);
}

}  // namespace comctl

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
  if (!psp || psp->dwSize < PROPSHEETPAGEW_V1_SIZE || psp->dwSize > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto *h = new _PSP();
  h->bytes.resize(std::max<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)));
  std::memcpy(h->bytes.data(), psp, psp->dwSize);
  PROPSHEETPAGEW *page = h->page();
  if (page->dwSize < PROPSHEETPAGEW_V3_SIZE) page->hActCtx = nullptr;
  if (page->dwSize < PROPSHEETPAGEW_V2_SIZE) page->pszHeaderTitle = page->pszHeaderSubTitle = nullptr;
  {
    std::lock_guard<std::mutex> lock(comctl::g_lock);
    comctl::Pages().insert(h);
  }
  if ((page->dwFlags & PSP_USEREFPARENT) && page->pcRefParent) ++*page->pcRefParent;
  if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback) page->pfnCallback(nullptr, PSPCB_ADDREF, page);
  return h;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage) {
  {
    std::lock_guard<std::mutex> lock(comctl::g_lock);
    if (!hPSPage || !comctl::Pages().erase(hPSPage)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  PROPSHEETPAGEW *page = hPSPage->page();
  if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback) page->pfnCallback(nullptr, PSPCB_RELEASE, page);
  if ((page->dwFlags & PSP_USEREFPARENT) && page->pcRefParent) --*page->pcRefParent;
  delete hPSPage;
  return TRUE;
}
