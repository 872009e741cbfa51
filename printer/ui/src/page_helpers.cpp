// The pages' shared drawing and control helpers.
#include "page_helpers.h"

#include <algorithm>

#include "commctrl.h"
#include "pages.h"
#include "ui_context.h"

namespace driverui {

void FillComboFromTable(HWND page, int count, const ComboRow *rows) {
  HWND combo = GetDlgItem(page, kComboControl);
  if (!combo) return;
  UIContext *context = PageContext(page);
  HMODULE language = context ? context->languageDll : nullptr;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; rows && i < count; ++i) {
    WCHAR text[256];
    LoadLangString(language, rows[i].stringId, text, 256);
    LRESULT at = SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), rows[i].data);
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

namespace {

int ItemHeight() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return std::max(16, dpi * 12 / 72);
}

}  // namespace

void MeasureComboItem(HWND, MEASUREITEMSTRUCT *item) {
  if (item) item->itemHeight = static_cast<UINT>(ItemHeight());
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, const RECT &rect, COLORREF transparent) {
  BITMAP info{};
  if (!dc || !bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  HDC source = CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, bitmap);
  int mode = SetStretchBltMode(dc, COLORONCOLOR);
  TransparentBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, info.bmWidth,
                 info.bmHeight, transparent);
  SetStretchBltMode(dc, mode);
  SelectObject(source, old);
  DeleteDC(source);
}

void DrawComboItem(const DRAWITEMSTRUCT *item, HBITMAP picture, LPCWSTR text) {
  if (!item || !item->hDC) return;
  const int height = ItemHeight();
  const int scale = std::max(1, height / 16);
  int back = COLOR_WINDOW, fore = COLOR_WINDOWTEXT;
  if (item->itemState & ODS_SELECTED) back = COLOR_HIGHLIGHT, fore = COLOR_HIGHLIGHTTEXT;
  if (item->itemState & ODS_DISABLED) back = COLOR_BTNFACE, fore = COLOR_GRAYTEXT;
  RECT area = item->rcItem;
  area.left -= 16;
  FillRect(item->hDC, &area, GetSysColorBrush(back));
  WCHAR own[256] = {};
  if (!text && item->hwndItem && item->itemID != static_cast<UINT>(-1)) {
    LRESULT len = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
    if (len >= 0 && len < 256) SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(own));
    text = own;
  }
  WCHAR shown[256] = {};
  if (text) lstrcpynW(shown, text, 256);
  SetTextColor(item->hDC, GetSysColor(fore));
  SetBkMode(item->hDC, TRANSPARENT);
  TextOutW(item->hDC, item->rcItem.left + height - 12, item->rcItem.top + height / 6, shown, lstrlenW(shown));
  if (picture) {
    BITMAP info{};
    if (GetObjectW(picture, sizeof info, &info)) {
      int top = item->rcItem.top + (height > 16 ? height / 10 : 0);
      RECT target{item->rcItem.left - 16, top, item->rcItem.left - 16 + info.bmWidth * scale,
                  top + info.bmHeight * scale};
      DrawTransparentBitmap(item->hDC, picture, target, kPictureTransparent);
    }
  }
}

void SetWarningIcon(HWND page, int control) {
  UIContext *context = PageContext(page);
  HWND icon = GetDlgItem(page, control);
  if (!context || !icon) return;
  auto handle = static_cast<HICON>(LoadImageW(context->bitmapDll, MAKEINTRESOURCEW(0x435), IMAGE_ICON, 18, 18, 0));
  if (handle) {
    HICON previous = reinterpret_cast<HICON>(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(handle), 0));
    if (previous && previous != handle) DestroyIcon(previous);
  }
  ShowWindow(icon, SW_HIDE);
}

HWND CreateToolTips(HWND page, int control) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  UIContext *context = PageContext(page);
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr,
                                 context ? context->languageDll : nullptr, nullptr);
  if (!tooltip) return nullptr;
  SetWindowPos(tooltip, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = page;
  tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, control));
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 300);
  SendMessageW(tooltip, TTM_SETTIPBKCOLOR, 0xD8F6FF, 0);
  return tooltip;
}

void AddToolTip(HWND page, HWND tooltip, int control) {
  HWND target = GetDlgItem(page, control);
  if (!tooltip || !target || !IsWindowEnabled(target)) return;
  SendMessageW(tooltip, TTM_ACTIVATE, FALSE, 0);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = page;
  tool.uId = reinterpret_cast<UINT_PTR>(target);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  GetWindowRect(target, &tool.rect);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT *>(&tool.rect), 2);
  SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
}

}  // namespace driverui
