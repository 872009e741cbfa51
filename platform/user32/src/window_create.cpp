// CreateWindowExW and DestroyWindow with the messages Windows sends on the way.
#include <algorithm>

#include "user_private.h"

using namespace user32;

namespace {

// Where an overlapped window with CW_USEDEFAULT goes: a cascade from the screen's corner.
POINT DefaultPosition() {
  static int next = 0;
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  int n = next++ % 8;
  return POINT{step * n, step * n};
}

SIZE DefaultSize() {
  return SIZE{GetSystemMetrics(SM_CXSCREEN) * 3 / 4, GetSystemMetrics(SM_CYSCREEN) * 3 / 4};
}

// The extended style Windows gives a window of |style|.
DWORD AdjustExStyle(DWORD style, DWORD exStyle) {
  if ((exStyle & WS_EX_DLGMODALFRAME) ||
      ((style & (WS_DLGFRAME | WS_THICKFRAME)) && !(exStyle & WS_EX_STATICEDGE)))
    exStyle |= WS_EX_WINDOWEDGE;
  else
    exStyle &= ~WS_EX_WINDOWEDGE;
  return exStyle;
}

// Tells the ancestors of a new or dying child (WM_PARENTNOTIFY).
void NotifyParents(HWND hwnd, UINT event) {
  HWND child = hwnd;
  for (;;) {
    HWND parent;
    LONG_PTR id;
    {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(child);
      if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent ||
          w->parent == &Desktop() || w->parent == &MessageRoot())
        return;
      parent = w->parent->hwnd;
      id = w->id;
    }
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(id)), reinterpret_cast<LPARAM>(hwnd));
    child = parent;
  }
}

void CollectSubtree(Window *w, std::vector<HWND> *out) {
  out->push_back(w->hwnd);
  for (Window *c : w->children) CollectSubtree(c, out);
}

void SendDestroyMessages(HWND hwnd) {
  std::vector<HWND> children;
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return;
    for (Window *c : w->children) children.push_back(c->hwnd);
  }
  for (HWND c : children) SendDestroyMessages(c);
}

// Removes the window from every table once its procedure has seen WM_NCDESTROY.
void FreeWindow(HWND hwnd) {
  std::shared_ptr<Window> keep = WindowRef(hwnd);
  if (!keep) return;
  KillTimersOf(hwnd);
  UserGuard lock(UserLock());
  Window *w = keep.get();
  ForgetInputStateOf(w);
  SetNeedsPaintLocked(w, false);
  for (Window *c : std::vector<Window *>(w->children)) UnlinkWindowLocked(c);
  UnlinkWindowLocked(w);
  // Windows it owned lose their owner.
  for (Window *other : AllWindowsLocked()) {
    if (other->owner == hwnd) other->owner = nullptr;
    if (other->lastActivePopup == hwnd) other->lastActivePopup = other->hwnd;
  }
  w->cls->windows--;
  EraseWindowLocked(hwnd);
}

void FreeTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    UserGuard lock(UserLock());
    Window *w = WindowLocked(hwnd);
    if (!w) return;
    for (Window *c : w->children) children.push_back(c->hwnd);
  }
  for (HWND c : children) FreeTree(c);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  FreeWindow(hwnd);
}

}  // namespace

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  auto w = std::make_shared<Window>();
  bool topLevel;
  {
    UserGuard lock(UserLock());
    auto cls = FindClassLocked(lpClassName, hInstance);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window *parent = &Desktop();
    HWND owner = nullptr;
    if (hWndParent == HWND_MESSAGE) {
      parent = &MessageRoot();
      w->messageOnly = true;
    } else if (hWndParent && hWndParent != kDesktopHandle) {
      Window *p = WindowLocked(hWndParent);
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      if (dwStyle & WS_CHILD) {
        parent = p;
      } else {
        Window *root = TopLevelOf(p);
        owner = root ? root->hwnd : nullptr;
      }
    } else if ((dwStyle & WS_CHILD) && !hWndParent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    topLevel = parent == &Desktop();
    if (topLevel && !(dwStyle & (WS_POPUP | WS_CHILD))) dwStyle |= WS_CAPTION | WS_CLIPSIBLINGS;
    if (parent != &Desktop() && parent != &MessageRoot() && (parent->exStyle & WS_EX_LAYOUTRTL) &&
        !(parent->exStyle & WS_EX_NOINHERITLAYOUT))
      dwExStyle |= WS_EX_LAYOUTRTL;
    dwExStyle = AdjustExStyle(dwStyle, dwExStyle);

    w->hwnd = NewWindowHandle();
    w->threadId = GetCurrentThreadId();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = dwStyle & ~WS_VISIBLE;
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    if (dwStyle & WS_CHILD)
      w->id = reinterpret_cast<LONG_PTR>(hMenu);
    else
      w->menu = hMenu;
    w->owner = owner;
    w->lastActivePopup = w->hwnd;
    w->extra.assign(static_cast<size_t>(cls->windowExtraBytes), 0);
    cls->windows++;
    InsertWindowLocked(w);
    LinkWindowLocked(w.get(), parent, topLevel ? HWND_TOP : HWND_BOTTOM);
    CurrentQueue();
  }
  HWND hwnd = w->hwnd;

  // Default positions for overlapped windows; zero for the others.
  if (topLevel && !(dwStyle & WS_POPUP)) {
    if (X == CW_USEDEFAULT) {
      POINT p = DefaultPosition();
      X = p.x;
      Y = p.y;
    }
    if (nWidth == CW_USEDEFAULT) {
      SIZE s = DefaultSize();
      nWidth = s.cx;
      nHeight = s.cy;
    }
  } else {
    if (X == CW_USEDEFAULT) X = Y = 0;
    if (nWidth == CW_USEDEFAULT) nWidth = nHeight = 0;
  }

  CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                   static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  CBT_CREATEWNDW cbt{&cs, topLevel ? HWND_TOP : HWND_BOTTOM};
  auto abandon = [&] {
    FreeWindow(hwnd);
    return nullptr;
  };
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd),
                                    reinterpret_cast<LPARAM>(&cbt)))
    return abandon();
  if (!IsWindow(hwnd)) return nullptr;

  if ((dwStyle & WS_THICKFRAME) || !(dwStyle & (WS_POPUP | WS_CHILD))) {
    MINMAXINFO mmi{};
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    mmi.ptMaxSize = POINT{cx, cy};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (cs.cx > mmi.ptMaxTrackSize.x) cs.cx = mmi.ptMaxTrackSize.x;
    if (cs.cy > mmi.ptMaxTrackSize.y) cs.cy = mmi.ptMaxTrackSize.y;
    if (cs.cx < 0) cs.cx = 0;
    if (cs.cy < 0) cs.cy = 0;
  }
  if (cs.cx < 0) cs.cx = 0;
  if (cs.cy < 0) cs.cy = 0;

  {
    UserGuard lock(UserLock());
    Window *p = w->parent;
    RECT r{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    // A mirrored parent places x from its right edge.
    if (IsMirrored(p) && p != &Desktop()) {
      int pw = Width(p->client);
      r.left = pw - cs.x - cs.cx;
      r.right = pw - cs.x;
    }
    w->rect = w->client = r;
    w->normalRect = r;
  }

  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) FreeTree(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT client;
  {
    UserGuard lock(UserLock());
    client = w->rect;
  }
  SendMessageW(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  {
    UserGuard lock(UserLock());
    if (!WindowLocked(hwnd)) return nullptr;
    PlaceWindowLocked(w.get(), w->rect, client);
  }
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  {
    RECT c;
    {
      UserGuard lock(UserLock());
      c = w->client;
    }
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(c), Height(c)));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
  }
  if (dwStyle & WS_CHILD) NotifyParents(hwnd, WM_CREATE);
  if (!IsWindow(hwnd)) return nullptr;
  if (dwStyle & WS_VISIBLE) {
    int cmd = (dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (dwStyle & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    ShowWindow(hwnd, cmd);
  }
  if (topLevel) PublishTopLevelWindows();
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  std::vector<HWND> owned;
  bool topLevel, child, visible;
  {
    UserGuard lock(UserLock());
    if (hWnd == kDesktopHandle) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) return TRUE;
    topLevel = IsTopLevel(*w);
    child = (w->style & WS_CHILD) != 0;
    visible = (w->style & WS_VISIBLE) != 0;
  }
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0)) return FALSE;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    w->destroying = true;
  }
  if (child) NotifyParents(hWnd, WM_DESTROY);
  if (visible) {
    UINT flags = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (!topLevel) flags |= SWP_NOACTIVATE;
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, flags);
  }
  {
    UserGuard lock(UserLock());
    for (Window *other : AllWindowsLocked())
      if (other->owner == hWnd && other->threadId == GetCurrentThreadId()) owned.push_back(other->hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  {
    // Focus inside a dying child goes to the child's parent.
    HWND focus = GetFocus(), parent = nullptr;
    {
      UserGuard lock(UserLock());
      Window *w = WindowLocked(hWnd), *f = WindowLocked(focus);
      if (w && f && (f == w || IsDescendant(w, f)) && child && w->parent) parent = w->parent->hwnd;
    }
    if (parent) SetFocus(parent);
  }
  if (!IsWindow(hWnd)) return TRUE;
  SendDestroyMessages(hWnd);
  FreeTree(hWnd);
  if (topLevel) PublishTopLevelWindows();
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
  if (!hWnd) return FALSE;
  {
    UserGuard lock(UserLock());
    if (hWnd == kDesktopHandle || WindowLocked(hWnd)) return TRUE;
  }
  if (!IsForeignHandle(hWnd)) return FALSE;
  ForeignWindow f;
  return FindForeignWindow(hWnd, &f);
}
