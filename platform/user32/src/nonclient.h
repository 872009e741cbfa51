// The non-client area of a window: where the frame, the caption and its buttons lie.
#pragma once

#include "user_private.h"

namespace user32 {

// Rectangles in window coordinates (origin at the window's top-left corner, left to right).
struct FrameLayout {
  RECT window;
  RECT client;
  int frame;  // frame width on each side
  bool mirrored;
  bool hasCaption, hasClose, hasMinMax, hasIcon, hasMenuBar, hasVScroll, hasHScroll;
  RECT caption;  // the title bar without the line under it
  RECT close, maximize, minimize, icon;
  int textRight;  // the caption text ends here (before the buttons)
  RECT menuBar;
  RECT vscroll, hscroll;
};

int FrameWidth(DWORD style, DWORD exStyle);
// The icon the caption shows: the small one set or registered, else the big one (UserLock held).
HICON SmallIconOf(const Window *w);
// UserLock held.
FrameLayout LayoutFrame(const Window *w);

}  // namespace user32
