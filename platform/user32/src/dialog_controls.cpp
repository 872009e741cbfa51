// Helpers the standard controls share: class registration, notifications to the parent,
// WM_CTLCOLOR* colours, window text and mnemonics.
#include "dialog_private.h"
#include "system_classes.h"

namespace user32 {

void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style, int cursorId, HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kControlExtraBytes;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(cursorId));
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterSystemClass(wc);
}

HWND NotifyTarget(HWND hwnd) {
  if (StyleOf(hwnd) & WS_CHILD) return GetParent(hwnd);
  HWND owner = GetWindow(hwnd, GW_OWNER);
  return owner ? owner : GetParent(hwnd);
}

void NotifyParent(HWND hwnd, WORD code) {
  HWND target = NotifyTarget(hwnd);
  if (!target) return;
  SendMessageW(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ControlId(hwnd)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

bool IsHollowBrush(HBRUSH brush) { return brush == static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }

HBRUSH DefaultControlColor(HDC dc, UINT message) {
  switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return GetSysColorBrush(COLOR_WINDOW);
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
      return GetSysColorBrush(COLOR_SCROLLBAR);
    default:
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return GetSysColorBrush(COLOR_3DFACE);
  }
}

HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message) {
  HWND target = NotifyTarget(hwnd);
  HBRUSH brush = nullptr;
  if (target) brush = reinterpret_cast<HBRUSH>(SendMessageW(target, message, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = DefaultControlColor(dc, message);
  return IsHollowBrush(brush) ? nullptr : brush;
}

winplat::wstring WindowText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  winplat::wstring text(static_cast<size_t>(length) + 1, u'\0');
  int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

WCHAR MnemonicOf(const winplat::wstring &text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return winplat::UpcaseChar(text[i + 1]);
  }
  return 0;
}

}  // namespace user32
