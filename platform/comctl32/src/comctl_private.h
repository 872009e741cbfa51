// comctl32's internal helpers shared by the controls: class registration, notifications to the
// parent, custom draw, per-window state.
#pragma once

#include <string>

#include "commctrl.h"

namespace comctl {

HINSTANCE Module();
// Registers every class of the library once (InitCommonControls and the dialogs that need one).
void RegisterClasses();
void RegisterProgress();
void RegisterTrackbar();
void RegisterUpDown();
void RegisterTooltips();
void RegisterListView();
void RegisterSysLink();

// WM_NOTIFY to the parent with hwndFrom/idFrom/code filled in.
LRESULT Notify(HWND hwnd, UINT code, NMHDR *hdr);
// A custom-draw stage sent to the parent; returns its CDRF_* answer.
LRESULT CustomDraw(HWND hwnd, NMCUSTOMDRAW *cd, DWORD stage, HDC hdc, const RECT &rc, DWORD_PTR item = 0,
                   UINT itemState = 0, LPARAM itemParam = 0);

// Per-window state: a C++ object kept in the window's first extra slot, deleted on WM_NCDESTROY.
template <typename T>
T *State(HWND hwnd) {
  return reinterpret_cast<T *>(GetWindowLongPtrW(hwnd, 0));
}
template <typename T>
T *CreateState(HWND hwnd) {
  T *s = new T();
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}
template <typename T>
void DestroyState(HWND hwnd) {
  delete State<T>(hwnd);
  SetWindowLongPtrW(hwnd, 0, 0);
}

inline int XOf(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
inline int YOf(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

void RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
// The font the control draws with: the one set by WM_SETFONT, else the GUI font.
HFONT ControlFont(HFONT set);
std::u16string WindowText(HWND hwnd);
void Fill(HDC hdc, const RECT &rc, COLORREF colour);
// A sunken 3-D frame, as the classic controls draw their edges.
void SunkenFrame(HDC hdc, RECT rc);
void RaisedBox(HDC hdc, RECT rc, bool pressed);

}  // namespace comctl
