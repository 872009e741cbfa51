// What every property page of the driver does alike, and the pages whose own controls come later:
// those answer the sheet's notifications with the session's settings untouched.
#include "pages.h"

#include "commctrl.h"
#include "prsht.h"
#include "ui_context.h"

namespace driverui {

UIContext *PageContext(HWND page) { return reinterpret_cast<UIContext *>(GetWindowLongPtrW(page, DWLP_USER)); }

BOOL HandleCommonPageMessage(HWND page, UINT message, WPARAM, LPARAM lParam, int pageNumber) {
  if (message == WM_INITDIALOG) {
    const auto *sheetPage = reinterpret_cast<const PROPSHEETPAGEW *>(lParam);
    SetWindowLongPtrW(page, DWLP_USER, sheetPage ? sheetPage->lParam : 0);
    return TRUE;
  }
  if (message != WM_NOTIFY || !lParam) return FALSE;
  UIContext *context = PageContext(page);
  switch (reinterpret_cast<const NMHDR *>(lParam)->code) {
    case PSN_SETACTIVE:
      if (context && pageNumber) context->activePage = pageNumber;
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    case PSN_KILLACTIVE:
      SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
      return TRUE;
    case PSN_APPLY:
      ApplySettings(page, context);
      return TRUE;
    case PSN_RESET:
      if (context) context->changed = 0;
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleCommonPageMessage(page, message, wParam, lParam, kBasicPage);
}

INT_PTR CALLBACK PaperPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleCommonPageMessage(page, message, wParam, lParam, kPaperPage);
}

INT_PTR CALLBACK LayoutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleCommonPageMessage(page, message, wParam, lParam, kLayoutPage);
}

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleCommonPageMessage(page, message, wParam, lParam, kWatermarkPage);
}

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleCommonPageMessage(page, message, wParam, lParam, kNoPage);
}

}  // namespace driverui
