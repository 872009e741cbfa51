// The process's window table: handles, the desktop, tree helpers and z-order links.
#include <algorithm>
#include <unordered_map>

#include "user_private.h"

namespace user32 {
namespace {

struct WindowTable {
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order
  uint32_t nextIndex = 1;
};

WindowTable &Table() {
  static auto *table = new WindowTable();
  return *table;
}

Window *MakeRoot(HWND hwnd) {
  auto *w = new Window();
  w->hwnd = hwnd;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  w->rect = w->client = RECT{0, 0, cx, cy};
  return w;
}

// Handles: the process slot in the high bits, so the handles of the processes of one root
// never meet; a low part that wraps and skips handles still in use.
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

}  // namespace

std::recursive_mutex &UserLock() {
  static auto *lock = new std::recursive_mutex();
  return *lock;
}

Window &Desktop() {
  static Window *desktop = MakeRoot(kDesktopHandle);
  return *desktop;
}

Window &MessageRoot() {
  static Window *root = [] {
    Window *w = MakeRoot(kMessageRootHandle);
    w->style = WS_POPUP | WS_CLIPCHILDREN;
    w->rect = w->client = RECT{0, 0, 0, 0};
    return w;
  }();
  return *root;
}

HWND NewWindowHandle() {
  auto &t = Table();
  const uintptr_t slot = ProcessSlot();
  for (;;) {
    uint32_t index = t.nextIndex++ & kIndexMask;
    if (index < 2) continue;
    HWND h = reinterpret_cast<HWND>((slot << kIndexBits) | index);
    if (!t.windows.count(h)) return h;
  }
}

Window *WindowLocked(HWND hwnd) {
  auto &t = Table();
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> WindowRef(HWND hwnd) {
  UserGuard lock(UserLock());
  auto &t = Table();
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

Window *CheckedWindowLocked(HWND hwnd) {
  Window *w = WindowLocked(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

Window *WindowOrDesktopLocked(HWND hwnd) {
  if (hwnd == kDesktopHandle) return &Desktop();
  return CheckedWindowLocked(hwnd);
}

std::vector<Window *> AllWindowsLocked() {
  auto &t = Table();
  std::vector<Window *> all;
  all.reserve(t.order.size());
  for (HWND h : t.order) all.push_back(t.windows[h].get());
  return all;
}

void InsertWindowLocked(const std::shared_ptr<Window> &w) {
  auto &t = Table();
  t.windows[w->hwnd] = w;
  t.order.push_back(w->hwnd);
}

void EraseWindowLocked(HWND hwnd) {
  auto &t = Table();
  t.windows.erase(hwnd);
  t.order.erase(std::remove(t.order.begin(), t.order.end(), hwnd), t.order.end());
}

bool IsTopLevel(const Window &w) { return w.parent == &Desktop(); }

Window *TopLevelOf(Window *w) {
  while (w && w->parent && w->parent != &Desktop() && w->parent != &MessageRoot()) w = w->parent;
  return w;
}

bool IsDescendant(const Window *ancestor, const Window *w) {
  for (const Window *p = w ? w->parent : nullptr; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

bool IsReallyVisible(const Window *w) {
  for (; w && w != &Desktop(); w = w->parent) {
    if (!(w->style & WS_VISIBLE) || w == &MessageRoot()) return false;
  }
  return w == &Desktop();
}

POINT ClientOriginOnScreen(const Window *w) {
  POINT p{0, 0};
  for (; w && w != &Desktop() && w != &MessageRoot(); w = w->parent) {
    p.x += w->client.left;
    p.y += w->client.top;
  }
  return p;
}

POINT WindowOriginOnScreen(const Window *w) {
  POINT p = ClientOriginOnScreen(w->parent);
  p.x += w->rect.left;
  p.y += w->rect.top;
  return p;
}

void UnlinkWindowLocked(Window *w) {
  if (!w->parent) return;
  auto &c = w->parent->children;
  c.erase(std::remove(c.begin(), c.end(), w), c.end());
  w->parent = nullptr;
}

void LinkWindowLocked(Window *w, Window *parent, HWND insertAfter) {
  if (w->parent) UnlinkWindowLocked(w);
  w->parent = parent;
  auto &c = parent->children;
  const bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
  // Topmost windows come first among top-level windows.
  auto firstPlain = std::find_if(c.begin(), c.end(), [](Window *s) { return !(s->exStyle & WS_EX_TOPMOST); });
  if (insertAfter == HWND_BOTTOM) {
    c.insert(topmost ? firstPlain : c.end(), w);
    return;
  }
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST ||
      insertAfter == nullptr) {
    c.insert(topmost ? c.begin() : firstPlain, w);
    return;
  }
  auto it = std::find_if(c.begin(), c.end(), [&](Window *s) { return s->hwnd == insertAfter; });
  if (it == c.end()) {
    c.insert(topmost ? c.begin() : firstPlain, w);
    return;
  }
  ++it;
  // Keep the topmost group together.
  auto groupBegin = topmost ? c.begin() : firstPlain;
  auto groupEnd = topmost ? firstPlain : c.end();
  if (parent == &Desktop()) {
    if (it < groupBegin) it = groupBegin;
    if (it > groupEnd) it = groupEnd;
  }
  c.insert(it, w);
}

}  // namespace user32
