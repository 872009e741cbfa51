// Scroll bars shared by the window scroll bars (WS_HSCROLL/WS_VSCROLL) and the ScrollBar
// control: their values, geometry, painting and mouse tracking.
#pragma once

#include "dialog_private.h"

namespace user32 {

struct ScrollValues {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool tracking = false;
  UINT disabledArrows = 0;  // ESB_DISABLE_* bits
  int pressed = 0;          // the ScrollPart held down by the mouse
};

// The parts of a bar under the mouse.
enum class ScrollPart { None, ArrowUp, PageUp, Thumb, PageDown, ArrowDown };

struct ScrollGeometry {
  bool vertical = true;
  RECT bar{};
  RECT arrowUp{};    // left arrow of a horizontal bar
  RECT arrowDown{};  // right arrow of a horizontal bar
  RECT track{};
  RECT thumb{};
  bool hasThumb = false;
};

// Clamps page and position into the range as SetScrollInfo does.
void NormalizeScroll(ScrollValues &v);
// True when the range holds more than a page (the bar has something to scroll).
bool IsScrollable(const ScrollValues &v);
ScrollGeometry LayoutScrollBar(const RECT &bar, bool vertical, const ScrollValues &v, bool enabled);
ScrollPart HitScrollBar(const ScrollGeometry &g, POINT pt);
// The position a thumb dragged so that its leading edge is at |offset| along the track stands for.
int ThumbPosition(const ScrollGeometry &g, const ScrollValues &v, int offset);
void PaintScrollBar(HDC dc, const ScrollGeometry &g, const ScrollValues &v, bool enabled, ScrollPart pressed,
                    HBRUSH trackBrush);

// Where a window's own bar lies in window coordinates (empty when the window has none).
RECT WindowScrollBarRect(HWND hwnd, int bar);
// The values of a window's bar or a control (SB_CTL), and a place to change them; nullptr when
// there are none.
ScrollValues *ScrollValuesOf(HWND hwnd, int bar, bool create);
// SetScrollInfo and GetScrollInfo on validated arguments (SBM_SETSCROLLINFO/GETSCROLLINFO too).
int ApplyScrollInfo(HWND hwnd, int bar, const SCROLLINFO &si, BOOL redraw);
BOOL ReadScrollInfo(HWND hwnd, int bar, SCROLLINFO *si);
// The values of a ScrollBar control.
ScrollValues *ControlScrollValues(HWND hwnd);
// Repaints a bar after its values changed.
void RedrawScrollBar(HWND hwnd, int bar);
// Runs the mouse loop of a click on a bar: |pt| in screen coordinates.
void TrackScrollBar(HWND hwnd, int bar, POINT screen);

}  // namespace user32
