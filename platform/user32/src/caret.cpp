// The caret: one per thread, drawn by inverting its rectangle in the window's client area,
// hidden while the window paints, blinking on the window system's clock.
#include "user_private.h"

using namespace user32;

namespace {

struct Caret {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  POINT pos{};
  int hideCount = 1;  // a new caret starts hidden
  bool drawn = false;
  bool hiddenForPaint = false;
  bool blinkOn = true;
};

constexpr UINT_PTR kBlinkTimer = 0xC0DE;
constexpr UINT kBlinkTime = 530;  // GetCaretBlinkTime

thread_local Caret t_caret;

void Update();

void CALLBACK Blink(HWND, UINT, UINT_PTR, DWORD) {
  t_caret.blinkOn = !t_caret.blinkOn;
  Update();
}

// Shown or moved, the caret is on at once and blinks from there.
void RestartBlink() {
  t_caret.blinkOn = true;
  user32::SetSystemTimer(kBlinkTimer, kBlinkTime, Blink);
}

void Invert(const Caret &c) {
  HDC dc = GetDC(c.hwnd);
  if (!dc) return;
  PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  ReleaseDC(c.hwnd, dc);
}

void Update() {
  Caret &c = t_caret;
  bool want = c.hwnd && c.hideCount == 0 && !c.hiddenForPaint && c.blinkOn && IsWindow(c.hwnd);
  if (want != c.drawn) {
    Invert(c);
    c.drawn = want;
  }
}

}  // namespace

namespace user32 {

void HideCaretForPaint(HWND hwnd) {
  if (t_caret.hwnd != hwnd) return;
  t_caret.hiddenForPaint = true;
  // Taken off before the window paints, put back after.
  if (t_caret.drawn) Invert(t_caret);
  t_caret.drawn = false;
}

void ShowCaretAfterPaint(HWND hwnd) {
  if (t_caret.hwnd != hwnd || !t_caret.hiddenForPaint) return;
  t_caret.hiddenForPaint = false;
  Update();
}

}  // namespace user32

BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DestroyCaret();
  Caret &c = t_caret;
  c.hwnd = hWnd;
  c.width = nWidth > 0 ? nWidth : GetSystemMetrics(SM_CXBORDER);
  c.height = nHeight > 0 ? nHeight : GetSystemMetrics(SM_CYBORDER);
  if (hBitmap && reinterpret_cast<uintptr_t>(hBitmap) > 1) {
    BITMAP bm;
    if (GetObjectW(hBitmap, sizeof(bm), &bm)) {
      c.width = bm.bmWidth;
      c.height = bm.bmHeight;
    }
  }
  c.pos = POINT{0, 0};
  c.hideCount = 1;
  c.drawn = false;
  c.hiddenForPaint = false;
  return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
  Caret &c = t_caret;
  if (!c.hwnd) return FALSE;
  if (c.drawn && IsWindow(c.hwnd)) Invert(c);
  c = Caret{};
  user32::KillSystemTimer(kBlinkTimer);
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND hWnd) {
  Caret &c = t_caret;
  if (!c.hwnd || (hWnd && hWnd != c.hwnd)) return FALSE;
  if (c.hideCount > 0) --c.hideCount;
  if (c.hideCount == 0) RestartBlink();
  Update();
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hWnd) {
  Caret &c = t_caret;
  if (!c.hwnd || (hWnd && hWnd != c.hwnd)) return FALSE;
  ++c.hideCount;
  Update();
  return TRUE;
}

BOOL WINAPI SetCaretPos(int X, int Y) {
  Caret &c = t_caret;
  if (!c.hwnd) return FALSE;
  if (c.drawn) Invert(c);
  c.drawn = false;
  c.pos = POINT{X, Y};
  if (c.hideCount == 0) RestartBlink();
  Update();
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
  if (!lpPoint || !t_caret.hwnd) return FALSE;
  *lpPoint = t_caret.pos;
  return TRUE;
}
