// WM_SYSCOMMAND: closing, minimising and maximising, the caption buttons, and the modal move and
// size loops of a caption or border drag.
#include <algorithm>

#include "user_private.h"

using namespace user32;

namespace {

thread_local HWND t_pressedWindow = nullptr;
thread_local int t_pressedHit = HTNOWHERE;

// Runs the move or size loop: |edge| 0 moves, else a WMSZ_* edge.
void RunTrackingLoop(HWND hwnd, POINT start, int edge) {
  RECT original;
  GetWindowRect(hwnd, &original);
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  MINMAXINFO mmi{};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  if (edge) SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  {
    UserGuard lock(UserLock());
    CurrentQueue().captureInMoveLoop = true;
  }
  auto place = [&](const RECT &screenRect) {
    RECT r = screenRect;
    MapWindowPoints(kDesktopHandle, parent, reinterpret_cast<POINT *>(&r), 2);
    SetWindowPos(hwnd, nullptr, r.left, r.top, Width(r), Height(r),
                 SWP_NOZORDER | SWP_NOACTIVATE | (edge ? 0 : SWP_NOSIZE));
  };
  for (;;) {
    if (GetCapture() != hwnd) break;
    MSG m;
    BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (!got) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
      RECT r = original;
      if (!edge) {
        OffsetRect(&r, dx, dy);
        SendMessageW(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
      } else {
        if (edge == 1 || edge == 4 || edge == 7) r.left += dx;
        if (edge == 2 || edge == 5 || edge == 8) r.right += dx;
        if (edge == 3 || edge == 4 || edge == 5) r.top += dy;
        if (edge == 6 || edge == 7 || edge == 8) r.bottom += dy;
        if (Width(r) < mmi.ptMinTrackSize.x) {
          if (edge == 1 || edge == 4 || edge == 7) r.left = r.right - mmi.ptMinTrackSize.x;
          else r.right = r.left + mmi.ptMinTrackSize.x;
        }
        if (Height(r) < mmi.ptMinTrackSize.y) {
          if (edge >= 3 && edge <= 5) r.top = r.bottom - mmi.ptMinTrackSize.y;
          else r.bottom = r.top + mmi.ptMinTrackSize.y;
        }
        SendMessageW(hwnd, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
      }
      place(r);
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      place(original);
      break;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

namespace user32 {

void RunMoveLoop(HWND hwnd, POINT start) { RunTrackingLoop(hwnd, start, 0); }

LRESULT DefaultSysCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SYSCOMMAND, command, lParam)) return 0;
  POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case SC_MOVE:
      // A caption press (SC_MOVE + HTCAPTION) moves with the mouse; a menu's Move has no mouse.
      if ((command & 0x0F) != HTCAPTION || IsZoomed(hwnd)) return 0;
      RunTrackingLoop(hwnd, pt, 0);
      return 0;
    case SC_SIZE:
      if (IsZoomed(hwnd) || (command & 0x0F) == 0) return 0;
      RunTrackingLoop(hwnd, pt, static_cast<int>(command & 0x0F));
      return 0;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_MAXIMIZE);
      return 0;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      return 0;
  }
  return 0;
}

void PressFrameButton(HWND hwnd, int hit) {
  if (hit == HTCLOSE && !IsCloseEnabled(hwnd)) return;
  t_pressedWindow = hwnd;
  t_pressedHit = hit;
}

void ReleaseFrameButton(HWND hwnd, int hit) {
  const bool same = t_pressedWindow == hwnd && t_pressedHit == hit;
  t_pressedWindow = nullptr;
  t_pressedHit = HTNOWHERE;
  if (!same) return;
  POINT pt;
  GetCursorPos(&pt);
  WPARAM command = 0;
  switch (hit) {
    case HTCLOSE:
      if (!IsCloseEnabled(hwnd)) return;
      command = SC_CLOSE;
      break;
    case HTMINBUTTON:
      command = SC_MINIMIZE;
      break;
    case HTMAXBUTTON:
      command = IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
      break;
    default:
      return;
  }
  SendMessageW(hwnd, WM_SYSCOMMAND, command, MAKELPARAM(pt.x, pt.y));
}

}  // namespace user32
