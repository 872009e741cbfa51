// user32's internal interface for the system window classes and the parts of the window
// system that the dialog manager and the standard controls plug into.
#pragma once

#include "winuser.h"

namespace user32 {

// Registers a system class: known to every module of the process under its name whatever
// hInstance a caller gives, never unregistered. wc.hInstance is ignored. Returns the atom, or 0
// when the name is taken. Call it from a SystemClassInit function (below).
ATOM RegisterSystemClass(const WNDCLASSEXW &wc);
// The same with a fixed integer atom, as "#32770" (the dialog class, 0x8002) is registered.
ATOM RegisterSystemClassAtom(const WNDCLASSEXW &wc, ATOM atom);

// A source file of a control registers its class when user32 is loaded:
//   static void RegisterButton() { WNDCLASSEXW wc = {...}; user32::RegisterSystemClass(wc); }
//   static const user32::SystemClassInit g_button(RegisterButton);
// The functions run once, in the thread that first looks up a class, before that lookup, so
// they may call any user32 or gdi32 function (LoadCursorW, GetSysColorBrush ...).
using SystemClassInitFn = void (*)();
struct SystemClassInit {
  explicit SystemClassInit(SystemClassInitFn fn);
};

// Window scroll bars (WS_HSCROLL/WS_VSCROLL): the frame code leaves room for them in
// WM_NCCALCSIZE, answers HTHSCROLL/HTVSCROLL in WM_NCHITTEST, and calls these hooks, which the
// scroll-bar code sets at load time through a SystemClassInit function.
struct ScrollBarHooks {
  // Draws the window's scroll bars into |windowDC| (a DC over the whole window, origin at the
  // window's top-left corner) during WM_NCPAINT.
  void (*paint)(HWND hwnd, HDC windowDC);
  // DefWindowProcW of WM_NCLBUTTONDOWN on HTHSCROLL/HTVSCROLL: tracks the click (screen point).
  void (*track)(HWND hwnd, int hitTest, POINT screenPoint);
};
void SetScrollBarHooks(const ScrollBarHooks &hooks);

// The atom of the dialog class "#32770".
constexpr ATOM kDialogClassAtom = 0x8002;

}  // namespace user32
