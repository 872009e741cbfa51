// Window capture: paints a window and its children, then writes its pixels to a PNG file.
#include <cstring>

#include "user_private.h"
#include "winplat/gdi.h"
#include "winplat/user.h"

using namespace user32;
using winplat::gdi::Surface;

namespace user32 {
void PaintWindowTree(HWND hwnd);
}  // namespace user32

namespace {

bool CaptureHere(HWND hwnd, const std::string &path) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) return false;
  // What lies under a child (a transparent one shows its parent) is painted too.
  PaintWindowTree(top);
  auto copy = std::make_shared<Surface>();
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd), *t = WindowLocked(top);
    if (!w || !t) return false;
    EnsureSurfaceLocked(t);
    const Surface &src = *t->surface;
    POINT to = WindowOriginOnScreen(t), wo = WindowOriginOnScreen(w);
    int x0 = wo.x - to.x, y0 = wo.y - to.y;
    int cx = std::max(1, Width(w->rect)), cy = std::max(1, Height(w->rect));
    copy->width = cx;
    copy->height = cy;
    copy->bitsPerPixel = 32;
    copy->stride = cx * 4;
    copy->storage.assign(static_cast<size_t>(copy->stride) * cy, 0);
    copy->bits = copy->storage.data();
    const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
    const BYTE alpha = t->alpha;
    for (int y = 0; y < cy; ++y) {
      uint8_t *d = copy->bits + y * copy->stride;
      for (int x = 0; x < cx; ++x, d += 4) {
        int sx = x0 + x, sy = y0 + y;
        uint8_t b = GetBValue(desktop), g = GetGValue(desktop), r = GetRValue(desktop);
        if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height) {
          const uint8_t *s = src.bits + sy * src.stride + sx * 4;
          // A window fading in or out shows the desktop through it.
          b = static_cast<uint8_t>((s[0] * alpha + b * (255 - alpha)) / 255);
          g = static_cast<uint8_t>((s[1] * alpha + g * (255 - alpha)) / 255);
          r = static_cast<uint8_t>((s[2] * alpha + r * (255 - alpha)) / 255);
        }
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 0;
      }
    }
  }
  return winplat::gdi::WriteSurfacePng(*copy, path);
}

}  // namespace

namespace winplat::user {

bool CaptureWindowToPng(HWND hwnd, const std::string &hostPath) {
  DWORD thread;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return false;
    thread = w->threadId;
  }
  if (thread == GetCurrentThreadId()) return CaptureHere(hwnd, hostPath);
  return RunInWindowThread(hwnd, [&] { return static_cast<LRESULT>(CaptureHere(hwnd, hostPath)); }) != 0;
}

}  // namespace winplat::user
