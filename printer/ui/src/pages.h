// The driver's property pages: their dialog procedures, and what every page does the same way.
#pragma once

#include "windows.h"

namespace driverui {

struct UIContext;

INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LayoutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The session's context of a page window (kept in DWLP_USER from WM_INITDIALOG on).
UIContext *PageContext(HWND page);
// The messages every page answers alike: WM_INITDIALOG keeps the context, PSN_SETACTIVE makes the
// page the active one, PSN_APPLY applies the settings and PSN_RESET drops the changed mark. TRUE
// when the message was one of them.
BOOL HandleCommonPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, int pageNumber);

}  // namespace driverui
