// The painting model: one surface per top-level window, DCs over a window's part of it, update
// areas, WM_PAINT/WM_ERASEBKGND/WM_NCPAINT, and the paint calls.
#include <algorithm>
#include <unordered_map>

#include "user_private.h"
#include "winplat/gdi.h"

using namespace user32;
using winplat::gdi::Surface;

namespace user32 {
void HideCaretForPaint(HWND hwnd);
void ShowCaretAfterPaint(HWND hwnd);
}  // namespace user32

namespace {

struct WindowDC {
  HWND hwnd;
  HRGN region;  // the visible region given to the DC (owned)
};

std::unordered_map<HDC, WindowDC> &DCs() {
  static auto *dcs = new std::unordered_map<HDC, WindowDC>();
  return *dcs;
}

bool EmptyRect(const RECT &r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Intersect(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (EmptyRect(r)) r = RECT{0, 0, 0, 0};
  return r;
}

RECT Union(const RECT &a, const RECT &b) {
  if (EmptyRect(a)) return b;
  if (EmptyRect(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Rectangles of a window on its top-level surface.
RECT OnSurface(const Window *top, const Window *w, bool client) {
  POINT topOrigin = WindowOriginOnScreen(top);
  POINT o = client ? ClientOriginOnScreen(w) : WindowOriginOnScreen(w);
  int cx = client ? Width(w->client) : Width(w->rect), cy = client ? Height(w->client) : Height(w->rect);
  return RECT{o.x - topOrigin.x, o.y - topOrigin.y, o.x - topOrigin.x + cx, o.y - topOrigin.y + cy};
}

// A DC over |w| (its client area, or the whole window), limited to |limit| (surface coordinates).
HDC MakeDCLocked(Window *w, bool whole, const RECT *limit, bool mirror) {
  Window *top = TopLevelOf(w);
  EnsureSurfaceLocked(top);
  RECT area = OnSurface(top, w, !whole);
  RECT clip = area;
  for (Window *p = w; p != top; p = p->parent) {
    if (!(p->style & WS_VISIBLE)) clip = RECT{0, 0, 0, 0};
    clip = Intersect(clip, OnSurface(top, p->parent, true));
  }
  clip = Intersect(clip, RECT{0, 0, top->surface->width, top->surface->height});
  if (limit) clip = Intersect(clip, *limit);
  std::vector<RECT> excluded;
  if (!whole && (w->style & WS_CLIPCHILDREN)) {
    for (Window *c : w->children)
      if (c->style & WS_VISIBLE) excluded.push_back(OnSurface(top, c, false));
  }
  if ((w->style & WS_CLIPSIBLINGS) && w->parent && w != top) {
    for (Window *s : w->parent->children) {
      if (s == w) break;
      if (s->style & WS_VISIBLE) excluded.push_back(OnSurface(top, s, false));
    }
  }
  SIZE size{Width(area), Height(area)};
  HDC dc = winplat::gdi::CreateSurfaceDC(top->surface, POINT{area.left, area.top}, clip, mirror, size);
  if (!dc) return nullptr;
  HRGN region = nullptr;
  if (!excluded.empty()) {
    region = CreateRectRgnIndirect(&clip);
    for (const RECT &r : excluded) {
      HRGN cut = CreateRectRgnIndirect(&r);
      CombineRgn(region, region, cut, RGN_DIFF);
      DeleteObject(cut);
    }
    winplat::gdi::SetSurfaceDCVisibleRegion(dc, region);
  }
  DCs()[dc] = WindowDC{w->hwnd, region};
  return dc;
}

HDC MakeDC(HWND hwnd, bool whole, const RECT *limit) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hwnd);
  if (!w) return nullptr;
  return MakeDCLocked(w, whole, limit, IsMirrored(w));
}

// The screen: a surface nobody shows, for GetDC(NULL).
HDC ScreenDC() {
  static auto *screen = new std::shared_ptr<Surface>([] {
    auto s = std::make_shared<Surface>();
    s->width = GetSystemMetrics(SM_CXSCREEN);
    s->height = GetSystemMetrics(SM_CYSCREEN);
    s->bitsPerPixel = 32;
    s->stride = s->width * 4;
    s->storage.assign(static_cast<size_t>(s->stride) * s->height, 0);
    s->bits = s->storage.data();
    return s;
  }());
  RECT all{0, 0, (*screen)->width, (*screen)->height};
  HDC dc = winplat::gdi::CreateSurfaceDC(*screen, POINT{0, 0}, all, false, SIZE{all.right, all.bottom});
  UserGuard lock(UserLock());
  if (dc) DCs()[dc] = WindowDC{nullptr, nullptr};
  return dc;
}

// Logical <-> physical client rectangles of a mirrored window.
RECT MirrorRect(const Window *w, const RECT &r) {
  if (!IsMirrored(w)) return r;
  int cw = Width(w->client);
  return RECT{cw - r.right, r.top, cw - r.left, r.bottom};
}

void CollectPaintOrder(Window *w, DWORD thread, std::vector<HWND> *out) {
  if (!(w->style & WS_VISIBLE)) return;
  if (w->threadId == thread) out->push_back(w->hwnd);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) CollectPaintOrder(*it, thread, out);
}

// Sends WM_PAINT to |hwnd| and then to its children that need it, bottom of the z-order first.
void PaintNow(HWND hwnd, bool children) {
  std::vector<HWND> order;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return;
    if (children)
      CollectPaintOrder(w, GetCurrentThreadId(), &order);
    else if (w->threadId == GetCurrentThreadId())
      order.push_back(hwnd);
  }
  for (HWND h : order) {
    bool needs;
    {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(h);
      needs = w && w->needsPaint && IsReallyVisible(w);
    }
    if (!needs) continue;
    MSG m{h, WM_PAINT, 0, 0, 0, {}};
    DispatchMessageW(&m);
  }
}

}  // namespace

namespace user32 {

void EnsureSurfaceLocked(Window *top) {
  const int cx = std::max<int>(1, Width(top->rect)), cy = std::max<int>(1, Height(top->rect));
  if (top->surface && top->surface->width == cx && top->surface->height == cy) return;
  auto s = std::make_shared<Surface>();
  s->width = cx;
  s->height = cy;
  s->bitsPerPixel = 32;
  s->stride = cx * 4;
  s->storage.assign(static_cast<size_t>(s->stride) * cy, 0xFF);
  s->bits = s->storage.data();
  if (top->surface) {
    // Keep what can be kept; the rest is repainted.
    const Surface &old = *top->surface;
    int w = std::min(old.width, cx) * 4, h = std::min(old.height, cy);
    for (int y = 0; y < h; ++y) memcpy(s->bits + y * s->stride, old.bits + y * old.stride, static_cast<size_t>(w));
  }
  top->surface = s;
}

void InvalidateLocked(Window *w, const RECT *rect, bool erase, bool children) {
  if (!IsReallyVisible(w) && !(IsTopLevel(*w) && (w->style & WS_VISIBLE))) return;
  RECT all{0, 0, Width(w->client), Height(w->client)};
  RECT r = rect ? Intersect(*rect, all) : all;
  if (!EmptyRect(r)) {
    w->update = Union(w->update, r);
    if (erase) w->eraseNeeded = true;
    SetNeedsPaintLocked(w, true);
  }
  if (!children) return;
  RECT area = rect ? *rect : all;
  for (Window *c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    // |area| is in w's client coordinates, as are the child's rectangles.
    RECT part = Intersect(area, c->rect);
    if (EmptyRect(part)) continue;
    if (!(part.left >= c->client.left && part.top >= c->client.top && part.right <= c->client.right &&
          part.bottom <= c->client.bottom)) {
      c->frameNeeded = true;
      SetNeedsPaintLocked(c, true);
    }
    OffsetRect(&part, -c->client.left, -c->client.top);
    InvalidateLocked(c, &part, erase, !(c->style & WS_CLIPCHILDREN));
  }
}

void InvalidateFrameLocked(Window *w) {
  if (!(w->style & WS_VISIBLE)) return;
  if (EqualRect(&w->rect, &w->client)) return;
  w->frameNeeded = true;
  SetNeedsPaintLocked(w, true);
}

bool TakePaintMessage(DWORD threadId, HWND filter, MSG *out) {
  std::vector<HWND> order;
  {
    UserGuard lock(UserLock());
    for (auto it = Desktop().children.rbegin(); it != Desktop().children.rend(); ++it)
      CollectPaintOrder(*it, threadId, &order);
    Window *f = filter && filter != reinterpret_cast<HWND>(-1) ? WindowLocked(filter) : nullptr;
    if (filter == reinterpret_cast<HWND>(-1)) return false;
    for (HWND h : order) {
      Window *w = WindowLocked(h);
      if (!w->needsPaint) continue;
      if (f && w != f && !IsDescendant(f, w)) continue;
      POINT pt;
      GetCursorPos(&pt);
      *out = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(ClockNow()), pt};
      return true;
    }
  }
  return false;
}

void PaintWindowTree(HWND hwnd) { PaintNow(hwnd, true); }

HDC FrameDC(HWND hwnd) {
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hwnd);
  return w ? MakeDCLocked(w, true, nullptr, false) : nullptr;
}

bool EraseWithClassBrush(HWND hwnd, HDC dc) {
  HBRUSH brush;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return false;
    brush = w->cls->background;
  }
  if (!brush || !dc) return false;
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(value - 1));
  RECT r;
  GetClipBox(dc, &r);
  winplat::gdi::FillRectWithBrush(dc, r, brush, PATCOPY);
  return true;
}

HBRUSH DefWindowControlColor(HDC dc, UINT message) {
  const bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  if (dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_3DFACE));
  }
  if (message == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  return GetSysColorBrush(field ? COLOR_WINDOW : COLOR_3DFACE);
}

}  // namespace user32

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  static HBRUSH brushes[COLOR_MENUBAR + 1] = {};
  if (nIndex < 0 || nIndex > COLOR_MENUBAR) return nullptr;
  UserGuard lock(UserLock());
  if (!brushes[nIndex]) {
    brushes[nIndex] = CreateSolidBrush(GetSysColor(nIndex));
    if (auto object = winplat::gdi::LookupGdiObject(brushes[nIndex])) object->stock = true;
  }
  return brushes[nIndex];
}

HDC WINAPI GetDC(HWND hWnd) {
  if (!hWnd) return ScreenDC();
  return MakeDC(hWnd, false, nullptr);
}

HDC WINAPI GetWindowDC(HWND hWnd) {
  if (!hWnd) return ScreenDC();
  return MakeDC(hWnd, true, nullptr);
}

HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
  if (!hWnd) return ScreenDC();
  HDC dc = MakeDC(hWnd, (flags & DCX_WINDOW) != 0, nullptr);
  if (dc && hrgnClip) ExtSelectClipRgn(dc, hrgnClip, RGN_AND);
  return dc;
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  HRGN region;
  {
    UserGuard lock(UserLock());
    auto it = DCs().find(hDC);
    if (it == DCs().end()) return 0;
    region = it->second.region;
    DCs().erase(it);
  }
  DeleteDC(hDC);
  if (region) DeleteObject(region);
  return 1;
}

HWND WINAPI WindowFromDC(HDC hDC) {
  UserGuard lock(UserLock());
  auto it = DCs().find(hDC);
  return it == DCs().end() ? nullptr : it->second.hwnd;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (!lpPaint) return nullptr;
  bool frame;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return nullptr;
    frame = w->frameNeeded;
    w->frameNeeded = false;
  }
  if (frame) SendMessageW(hWnd, WM_NCPAINT, 1, 0);
  HideCaretForPaint(hWnd);
  RECT update;
  bool erase;
  HDC dc;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return nullptr;
    update = w->update;
    erase = w->eraseNeeded;
    w->update = RECT{};
    w->eraseNeeded = false;
    w->internalPaint = false;
    w->inPaint = true;
    SetNeedsPaintLocked(w, false);
    Window *top = TopLevelOf(w);
    EnsureSurfaceLocked(top);
    RECT limit = OnSurface(top, w, true);
    RECT onSurface = update;
    OffsetRect(&onSurface, limit.left, limit.top);
    limit = Intersect(limit, onSurface);
    dc = MakeDCLocked(w, false, &limit, IsMirrored(w));
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = dc;
    lpPaint->rcPaint = MirrorRect(w, update);
  }
  lpPaint->fErase = FALSE;
  if (erase && dc) lpPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
  if (!lpPaint) return FALSE;
  if (lpPaint->hdc) ReleaseDC(hWnd, lpPaint->hdc);
  {
    UserGuard lock(UserLock());
    if (Window *w = WindowLocked(hWnd)) w->inPaint = false;
  }
  ShowCaretAfterPaint(hWnd);
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase) {
  UserGuard lock(UserLock());
  if (!hWnd) {
    for (Window *w : Desktop().children) {
      InvalidateFrameLocked(w);
      InvalidateLocked(w, nullptr, bErase != FALSE, true);
    }
    return TRUE;
  }
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) return FALSE;
  RECT r;
  if (lpRect) r = MirrorRect(w, *lpRect);
  InvalidateLocked(w, lpRect ? &r : nullptr, bErase != FALSE, !(w->style & WS_CLIPCHILDREN));
  return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  RECT box;
  if (hRgn && GetRgnBox(hRgn, &box) == 0) return TRUE;
  return InvalidateRect(hWnd, hRgn ? &box : nullptr, bErase);
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT *lpRect) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) return FALSE;
  if (!lpRect) {
    w->update = RECT{};
    w->eraseNeeded = false;
  } else {
    RECT r = MirrorRect(w, *lpRect), rest;
    if (!SubtractRect(&rest, &w->update, &r)) rest = RECT{};
    w->update = rest;
  }
  if (EmptyRect(w->update) && !w->internalPaint && !w->frameNeeded) SetNeedsPaintLocked(w, false);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) return FALSE;
  if (lpRect) *lpRect = EmptyRect(w->update) ? RECT{} : MirrorRect(w, w->update);
  return !EmptyRect(w->update);
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  PaintNow(hWnd, true);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!hWnd) hWnd = kDesktopHandle;
  RECT box;
  const RECT *area = lprcUpdate;
  if (!area && hrgnUpdate && GetRgnBox(hrgnUpdate, &box) != 0) area = &box;
  {
    UserGuard lock(UserLock());
    Window *w = WindowOrDesktopLocked(hWnd);
    if (!w) return FALSE;
    if (w == &Desktop()) {
      for (Window *t : Desktop().children) {
        if (flags & RDW_FRAME) InvalidateFrameLocked(t);
        if (flags & RDW_INVALIDATE) InvalidateLocked(t, nullptr, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0);
      }
    } else {
      bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
      RECT r;
      if (area) r = MirrorRect(w, *area);
      if (flags & RDW_INVALIDATE) {
        if (flags & RDW_FRAME) InvalidateFrameLocked(w);
        InvalidateLocked(w, area ? &r : nullptr, (flags & RDW_ERASE) != 0, children);
      }
      if (flags & RDW_INTERNALPAINT) {
        w->internalPaint = true;
        SetNeedsPaintLocked(w, true);
      }
      if (flags & RDW_VALIDATE) {
        w->update = RECT{};
        w->eraseNeeded = false;
        if (flags & RDW_NOFRAME) w->frameNeeded = false;
        if (!w->internalPaint && !w->frameNeeded) SetNeedsPaintLocked(w, false);
      }
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    if (hWnd == kDesktopHandle) {
      std::vector<HWND> tops;
      {
        UserGuard lock(UserLock());
        for (Window *t : Desktop().children) tops.push_back(t->hwnd);
      }
      for (HWND t : tops) PaintNow(t, true);
    } else {
      PaintNow(hWnd, (flags & RDW_NOCHILDREN) == 0);
    }
  }
  return TRUE;
}

BOOL WINAPI LockWindowUpdate(HWND hWndLock) { return TRUE; }

int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (hRgn) DeleteObject(hRgn);
  if (bRedraw) RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return 1;
}

BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT *lpRect, const RECT *lpClipRect) {
  // The moved pixels are painted again rather than copied.
  return InvalidateRect(hWnd, lpClipRect ? lpClipRect : lpRect, TRUE);
}
