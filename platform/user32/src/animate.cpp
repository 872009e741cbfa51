// AnimateWindow on the window system's clock (a fade keeps the window's alpha for captures),
// and FlashWindow(Ex).
#include <algorithm>

#include "user_private.h"
#include "winplat/user.h"

using namespace user32;

namespace {

void SetAlpha(HWND hwnd, BYTE alpha) {
  UserGuard lock(UserLock());
  if (Window *w = WindowLocked(hwnd)) w->alpha = alpha;
}

// Lets |ms| pass on the clock: a frozen clock moves forward, real time is waited out.
void Pass(uint32_t ms) {
  if (winplat::user::ClockFrozen())
    winplat::user::AdvanceClock(ms);
  else
    Sleep(ms);
}

}  // namespace

BOOL WINAPI AnimateWindow(HWND hWnd, DWORD dwTime, DWORD dwFlags) {
  bool visible, child;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    visible = (w->style & WS_VISIBLE) != 0;
    child = (w->style & WS_CHILD) != 0;
  }
  const bool hide = (dwFlags & AW_HIDE) != 0;
  if ((dwFlags & AW_BLEND) && (dwFlags & AW_CENTER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hide != visible) return FALSE;  // already in the state asked for
  const bool blend = (dwFlags & AW_BLEND) && !child;
  if (!hide) {
    if (blend) SetAlpha(hWnd, 0);
    ShowWindow(hWnd, (dwFlags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    UpdateWindow(hWnd);
  }
  const uint32_t step = 10;
  for (uint32_t done = 0; done < dwTime;) {
    uint32_t d = std::min<uint32_t>(step, dwTime - done);
    Pass(d);
    done += d;
    if (blend) {
      BYTE a = static_cast<BYTE>(255u * done / dwTime);
      SetAlpha(hWnd, hide ? static_cast<BYTE>(255 - a) : a);
    }
  }
  if (hide) ShowWindow(hWnd, SW_HIDE);
  SetAlpha(hWnd, 255);
  return TRUE;
}

BOOL WINAPI FlashWindowEx(PFLASHWINFO pfwi) {
  if (!pfwi || pfwi->cbSize != sizeof(FLASHWINFO) || !IsWindow(pfwi->hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return GetActiveWindow() == pfwi->hwnd;
}

BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert) { return GetActiveWindow() == hWnd; }
