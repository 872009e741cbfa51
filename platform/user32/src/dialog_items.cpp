// The dialog item helpers: GetDlgItem, GetDlgCtrlID, item texts and numbers, check buttons,
// SendDlgItemMessageW.
#include <cstdio>

#include "dialog_private.h"

using namespace user32;

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (static_cast<UINT>(GetWindowLongPtrW(c, GWLP_ID)) == static_cast<UINT>(nIDDlgItem)) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!(StyleOf(hWnd) & WS_CHILD)) return 0;
  return static_cast<int>(GetWindowLongPtrW(hWnd, GWLP_ID));
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) {
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  int got = GetWindowTextW(item, lpString, cchMax);
  return got > 0 ? static_cast<UINT>(got) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  char text[16];
  if (bSigned) std::snprintf(text, sizeof(text), "%d", static_cast<int>(uValue));
  else std::snprintf(text, sizeof(text), "%u", uValue);
  WCHAR wide[16];
  size_t i = 0;
  for (; text[i]; ++i) wide[i] = static_cast<WCHAR>(text[i]);
  wide[i] = 0;
  return SetDlgItemTextW(hDlg, nIDDlgItem, wide);
}

// Leading blanks, an optional minus sign (signed only), decimal digits, trailing blanks.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  WCHAR text[64];
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) return 0;
  int length = GetWindowTextW(item, text, 64);
  if (length <= 0) return 0;
  int i = 0;
  while (i < length && text[i] == u' ') ++i;
  bool negative = false;
  if (bSigned && i < length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  uint64_t value = 0;
  int digits = 0;
  while (i < length && text[i] >= u'0' && text[i] <= u'9') {
    value = value * 10 + static_cast<uint64_t>(text[i++] - u'0');
    if (value > 0xFFFFFFFFull) return 0;
    ++digits;
  }
  while (i < length && text[i] == u' ') ++i;
  if (!digits || i != length) return 0;
  if (bSigned) {
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return 0;
    if (lpTranslated) *lpTranslated = TRUE;
    return static_cast<UINT>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  }
  if (lpTranslated) *lpTranslated = TRUE;
  return static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool found = false;
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = ControlId(c);
    if (id < nIDFirstButton || id > nIDLastButton) continue;
    SendMessageW(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    found = true;
  }
  if (!found) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return found ? TRUE : FALSE;
}
