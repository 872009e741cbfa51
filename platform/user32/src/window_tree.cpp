// The window tree: parents, owners, z-order walks, enumeration, FindWindow and enabling.
#include <algorithm>

#include "user_private.h"

using namespace user32;

namespace {

// The name FindWindow compares a class argument with ("#n" for integer atoms).
bool ClassNameMatches(LPCWSTR query, const wstring &name, ATOM atom) {
  if (!query) return true;
  if (IS_INTRESOURCE(query)) {
    WORD q = static_cast<WORD>(reinterpret_cast<uintptr_t>(query));
    if (atom) return q == atom;
    return name == u"#" + winplat::FromUtf8(std::to_string(q));
  }
  return winplat::EqualNoCase(name, query);
}

bool LocalMatches(const Window &w, LPCWSTR cls, LPCWSTR title) {
  if (cls && !ClassNameMatches(cls, w.cls->name, w.cls->atom)) return false;
  if (title && !winplat::EqualNoCase(w.text, title)) return false;
  return true;
}

void CollectChildren(Window *w, std::vector<HWND> *out) {
  for (Window *c : w->children) {
    out->push_back(c->hwnd);
    CollectChildren(c, out);
  }
}

}  // namespace

HWND WINAPI GetDesktopWindow(void) { return kDesktopHandle; }

HWND WINAPI GetParent(HWND hWnd) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) {
    ForeignWindow f;
    if (IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f)) {
      SetLastError(ERROR_SUCCESS);
      return (f.style & WS_POPUP) ? f.owner : nullptr;
    }
    return nullptr;
  }
  if (w->style & WS_CHILD) return w->parent && w->parent != &Desktop() ? w->parent->hwnd : nullptr;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  UserGuard lock(UserLock());
  if (hwnd == kDesktopHandle) return nullptr;
  Window *w = WindowLocked(hwnd);
  if (!w) {
    ForeignWindow f;
    if (IsForeignHandle(hwnd) && FindForeignWindow(hwnd, &f)) {
      if (gaFlags == GA_PARENT) return kDesktopHandle;
      if (gaFlags == GA_ROOTOWNER) {
        HWND owner = hwnd;
        while (f.owner && FindForeignWindow(f.owner, &f)) owner = f.hwnd;
        return owner;
      }
      return hwnd;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  switch (gaFlags) {
    case GA_PARENT:
      return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT:
      return TopLevelOf(w)->hwnd;
    case GA_ROOTOWNER: {
      Window *r = TopLevelOf(w);
      while (r->owner) {
        Window *o = WindowLocked(r->owner);
        if (!o) break;
        r = o;
      }
      return r->hwnd;
    }
  }
  return nullptr;
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  HWND old;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWndChild);
    if (!w) return nullptr;
    Window *p = hWndNewParent ? WindowOrDesktopLocked(hWndNewParent) : &Desktop();
    if (!p) return nullptr;
    if (p == w || IsDescendant(w, p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = w->parent ? w->parent->hwnd : kDesktopHandle;
    // Keep the window's place on the screen relative to the new parent's client area.
    POINT from = ClientOriginOnScreen(w->parent), to = ClientOriginOnScreen(p);
    int dx = from.x - to.x, dy = from.y - to.y;
    OffsetRect(&w->rect, dx, dy);
    OffsetRect(&w->client, dx, dy);
    LinkWindowLocked(w, p, HWND_TOP);
    if (p == &Desktop()) w->owner = nullptr;
    if (w->surface && p != &Desktop()) w->surface.reset();
  }
  if (old == kDesktopHandle || hWndNewParent == nullptr || hWndNewParent == kDesktopHandle) PublishTopLevelWindows();
  InvalidateRect(hWndChild, nullptr, TRUE);
  return old;
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  UserGuard lock(UserLock());
  Window *p = WindowLocked(hWndParent), *w = WindowLocked(hWnd);
  if (!p || !w) return FALSE;
  for (Window *c = w; c && (c->style & WS_CHILD); c = c->parent)
    if (c->parent == p) return TRUE;
  return FALSE;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  UserGuard lock(UserLock());
  Window *w = WindowOrDesktopLocked(hWnd);
  if (!w) {
    ForeignWindow f;
    if (uCmd == GW_OWNER && IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f)) {
      SetLastError(ERROR_SUCCESS);
      return f.owner;
    }
    return nullptr;
  }
  auto siblings = [&]() -> std::vector<Window *> & { return w->parent->children; };
  switch (uCmd) {
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
      if (!w->parent) return nullptr;
      auto &s = siblings();
      if (s.empty()) return nullptr;
      return uCmd == GW_HWNDFIRST ? s.front()->hwnd : s.back()->hwnd;
    }
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      if (!w->parent) return nullptr;
      auto &s = siblings();
      auto it = std::find(s.begin(), s.end(), w);
      if (it == s.end()) return nullptr;
      if (uCmd == GW_HWNDNEXT) return ++it == s.end() ? nullptr : (*it)->hwnd;
      return it == s.begin() ? nullptr : (*--it)->hwnd;
    }
    case GW_OWNER:
      return w->owner;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front()->hwnd;
    case GW_ENABLEDPOPUP: {
      // An enabled, visible window owned by |w| (the topmost one in z-order).
      for (Window *t : Desktop().children) {
        if (t != w && t->owner == hWnd && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return t->hwnd;
      }
      return nullptr;
    }
  }
  SetLastError(ERROR_INVALID_GW_COMMAND);
  return nullptr;
}

HWND WINAPI GetTopWindow(HWND hWnd) {
  return GetWindow(hWnd ? hWnd : kDesktopHandle, GW_CHILD);
}

HWND WINAPI GetLastActivePopup(HWND hWnd) {
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hWnd);
  if (!w) {
    ForeignWindow f;
    if (IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f)) {
      ForeignWindow popup;
      if (f.lastActivePopup && FindForeignWindow(f.lastActivePopup, &popup) && (popup.style & WS_VISIBLE) &&
          !(popup.style & WS_DISABLED))
        return popup.hwnd;
      return hWnd;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Window *p = WindowLocked(w->lastActivePopup);
  if (p && p != w && p->owner == hWnd && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED)) return p->hwnd;
  return hWnd;
}

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> all;
  {
    UserGuard lock(UserLock());
    Window *p = hWndParent ? WindowOrDesktopLocked(hWndParent) : &Desktop();
    if (!p) return FALSE;
    CollectChildren(p, &all);
  }
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!lpEnumFunc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> all;
  {
    UserGuard lock(UserLock());
    for (Window *w : Desktop().children) all.push_back(w->hwnd);
  }
  for (const ForeignWindow &f : ForeignTopLevelWindows()) all.push_back(f.hwnd);
  for (HWND h : all) {
    if (!lpEnumFunc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  std::vector<HWND> all;
  {
    UserGuard lock(UserLock());
    for (Window *w : Desktop().children)
      if (w->threadId == dwThreadId) all.push_back(w->hwnd);
  }
  for (HWND h : all) {
    if (!lpfn(h, lParam)) return FALSE;
  }
  return !all.empty();
}

HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
  bool topLevel = !hWndParent || hWndParent == kDesktopHandle;
  {
    UserGuard lock(UserLock());
    Window *p = topLevel ? &Desktop() : hWndParent == HWND_MESSAGE ? &MessageRoot() : CheckedWindowLocked(hWndParent);
    if (!p) return nullptr;
    bool passed = hWndChildAfter == nullptr;
    for (Window *c : p->children) {
      if (!passed) {
        passed = c->hwnd == hWndChildAfter;
        continue;
      }
      if (LocalMatches(*c, lpszClass, lpszWindow)) return c->hwnd;
    }
    if (!topLevel) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
  }
  // Top-level windows of the other processes of the root.
  bool passed = hWndChildAfter == nullptr || !IsForeignHandle(hWndChildAfter);
  for (const ForeignWindow &f : ForeignTopLevelWindows()) {
    if (!passed) {
      passed = f.hwnd == hWndChildAfter;
      continue;
    }
    if (lpszClass && !ClassNameMatches(lpszClass, f.className, 0)) continue;
    if (lpszWindow && !winplat::EqualNoCase(f.text, lpszWindow)) continue;
    return f.hwnd;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  {
    UserGuard lock(UserLock());
    if (hWnd == kDesktopHandle) return TRUE;
    if (Window *w = WindowLocked(hWnd)) return IsReallyVisible(w);
  }
  ForeignWindow f;
  return IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f) && (f.style & WS_VISIBLE);
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  {
    UserGuard lock(UserLock());
    if (hWnd == kDesktopHandle) return TRUE;
    if (Window *w = WindowLocked(hWnd)) return !(w->style & WS_DISABLED);
  }
  ForeignWindow f;
  if (IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f)) return !(f.style & WS_DISABLED);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  bool wasDisabled;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !bEnable) return wasDisabled;
    if (bEnable) w->style &= ~WS_DISABLED;
  }
  if (!bEnable) {
    SendMessageW(hWnd, WM_CANCELMODE, 0, 0);
    {
      UserGuard lock(UserLock());
      if (Window *w = WindowLocked(hWnd)) w->style |= WS_DISABLED;
    }
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
    if (GetCapture() == hWnd) ReleaseCapture();
  }
  SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  if (GetAncestor(hWnd, GA_PARENT) == kDesktopHandle) PublishTopLevelWindows();
  return wasDisabled;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  {
    UserGuard lock(UserLock());
    if (Window *w = WindowLocked(hWnd)) {
      if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
      return w->threadId;
    }
  }
  ForeignWindow f;
  if (IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f)) {
    if (lpdwProcessId) *lpdwProcessId = f.processId;
    return f.threadId;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

UINT WINAPI GetWindowModuleFileNameW(HWND hwnd, LPWSTR pszFileName, UINT cchFileNameMax) {
  wstring path;
  {
    HINSTANCE instance = nullptr;
    bool local = false;
    {
      UserGuard lock(UserLock());
      if (Window *w = WindowLocked(hwnd)) {
        local = true;
        instance = w->instance ? w->instance : w->cls->instance;
      }
    }
    if (local) {
      WCHAR buffer[MAX_PATH * 4];
      DWORD n = GetModuleFileNameW(instance, buffer, ARRAYSIZE(buffer));
      if (!n) n = GetModuleFileNameW(nullptr, buffer, ARRAYSIZE(buffer));
      path.assign(buffer, n);
    } else {
      ForeignWindow f;
      if (!IsForeignHandle(hwnd) || !FindForeignWindow(hwnd, &f)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      path = f.moduleFile;
    }
  }
  if (!pszFileName || cchFileNameMax == 0) return 0;
  size_t n = std::min<size_t>(path.size(), cchFileNameMax - 1);
  std::copy_n(path.data(), n, pszFileName);
  pszFileName[n] = 0;
  return static_cast<UINT>(n);
}
