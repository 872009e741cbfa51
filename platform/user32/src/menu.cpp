// Menus as data: creation, items, states, the system menu of a window, and menu bars.
#include <algorithm>
#include <unordered_map>

#include "user_private.h"

using namespace user32;

namespace {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_STRING, MFT_SEPARATOR, MF_BITMAP, MF_OWNERDRAW
  UINT state = 0;          // MFS_GRAYED, MFS_CHECKED, MFS_DEFAULT ...
  UINT_PTR id = 0;
  HMENU submenu = nullptr;
  wstring text;
  ULONG_PTR data = 0;
};

struct Menu {
  std::vector<MenuItem> items;
  HWND systemOf = nullptr;  // the window whose system menu this is
};

struct MenuTable {
  std::unordered_map<HMENU, Menu> menus;
  uintptr_t next = 0x20000;
};

MenuTable &Menus() {
  static auto *t = new MenuTable();
  return *t;
}

Menu *MenuLocked(HMENU h) {
  auto &m = Menus().menus;
  auto it = m.find(h);
  if (it == m.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &it->second;
}

HMENU NewMenuLocked() {
  auto &t = Menus();
  HMENU h = reinterpret_cast<HMENU>(t.next);
  t.next += 4;
  t.menus[h] = Menu{};
  return h;
}

// The item |item| names by command (searching submenus) or by position.
MenuItem *FindItem(HMENU menu, UINT item, UINT flags, Menu **owner = nullptr) {
  Menu *m = MenuLocked(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    return &m->items[item];
  }
  for (MenuItem &i : m->items) {
    if (!i.submenu && i.id == item && i.type != MFT_SEPARATOR) {
      if (owner) *owner = m;
      return &i;
    }
  }
  for (MenuItem &i : m->items) {
    if (i.submenu) {
      if (MenuItem *found = FindItem(i.submenu, item, flags, owner)) return found;
    }
  }
  return nullptr;
}

MenuItem ItemFromFlags(UINT flags, UINT_PTR id, LPCWSTR text) {
  MenuItem i;
  if (flags & MF_SEPARATOR) {
    i.type = MFT_SEPARATOR;
  } else if (flags & MF_BITMAP) {
    i.type = MF_BITMAP;
  } else if (flags & MF_OWNERDRAW) {
    i.type = MF_OWNERDRAW;
    i.data = reinterpret_cast<ULONG_PTR>(text);
  } else if (text) {
    i.text = text;
  }
  i.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE);
  if (flags & MF_POPUP)
    i.submenu = reinterpret_cast<HMENU>(id);
  else
    i.id = id;
  return i;
}

void BuildSystemMenuLocked(HMENU h, const Window *w) {
  Menu *m = MenuLocked(h);
  m->items.clear();
  const DWORD style = w->style;
  auto add = [&](UINT_PTR id, const char16_t *text, bool enabled) {
    MenuItem i;
    i.id = id;
    i.text = text;
    i.state = enabled ? 0 : MFS_GRAYED;
    m->items.push_back(i);
  };
  const bool minBox = (style & WS_MINIMIZEBOX) != 0, maxBox = (style & WS_MAXIMIZEBOX) != 0;
  const bool iconic = (style & WS_MINIMIZE) != 0, zoomed = (style & WS_MAXIMIZE) != 0;
  if (minBox || maxBox) add(SC_RESTORE, u"&Restore", iconic || zoomed);
  add(SC_MOVE, u"&Move", !zoomed);
  if (style & WS_THICKFRAME) add(SC_SIZE, u"&Size", !iconic && !zoomed);
  if (minBox) add(SC_MINIMIZE, u"Mi&nimize", !iconic);
  if (maxBox) add(SC_MAXIMIZE, u"Ma&ximize", !zoomed);
  MenuItem sep;
  sep.type = MFT_SEPARATOR;
  m->items.push_back(sep);
  add(SC_CLOSE, u"&Close\tAlt+F4", !(w->cls->style & CS_NOCLOSE));
  MenuItem &close = m->items.back();
  close.state |= MFS_DEFAULT;
}

void RedrawSystemMenuOwner(HMENU menu) {
  UserGuard lock(UserLock());
  Menu *m = Menus().menus.count(menu) ? &Menus().menus[menu] : nullptr;
  if (!m || !m->systemOf) return;
  if (Window *w = WindowLocked(m->systemOf)) InvalidateFrameLocked(w);
}

}  // namespace

namespace user32 {

HMENU SystemMenuOf(HWND hwnd) {
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hwnd);
  if (!w) return nullptr;
  if (!w->systemMenu) {
    w->systemMenu = NewMenuLocked();
    Menus().menus[w->systemMenu].systemOf = hwnd;
    BuildSystemMenuLocked(w->systemMenu, w);
  }
  return w->systemMenu;
}

bool IsCloseEnabled(HWND hwnd) {
  HMENU menu = SystemMenuOf(hwnd);
  UserGuard lock(UserLock());
  MenuItem *i = menu ? FindItem(menu, SC_CLOSE, MF_BYCOMMAND) : nullptr;
  return i && !(i->state & (MF_GRAYED | MF_DISABLED));
}

// The texts of a menu bar's items (the frame paints them).
std::vector<wstring> MenuBarTexts(HMENU menu) {
  UserGuard lock(UserLock());
  std::vector<wstring> texts;
  auto &m = Menus().menus;
  auto it = m.find(menu);
  if (it == m.end()) return texts;
  for (const MenuItem &i : it->second.items) texts.push_back(i.text);
  return texts;
}

}  // namespace user32

HMENU WINAPI CreateMenu(void) {
  UserGuard lock(UserLock());
  return NewMenuLocked();
}

HMENU WINAPI CreatePopupMenu(void) { return CreateMenu(); }

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  std::vector<HMENU> subs;
  {
    UserGuard lock(UserLock());
    Menu *m = MenuLocked(hMenu);
    if (!m) return FALSE;
    for (const MenuItem &i : m->items)
      if (i.submenu) subs.push_back(i.submenu);
    Menus().menus.erase(hMenu);
  }
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return nullptr;
    if (!(w->style & WS_SYSMENU)) {
      if (bRevert) return nullptr;
    }
    if (bRevert) {
      if (w->systemMenu) BuildSystemMenuLocked(w->systemMenu, w);
      InvalidateFrameLocked(w);
      return nullptr;
    }
  }
  return SystemMenuOf(hWnd);
}

HMENU WINAPI GetMenu(HWND hWnd) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    if (w->style & WS_CHILD) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (hMenu && !MenuLocked(hMenu)) return FALSE;
    w->menu = hMenu;
  }
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) return FALSE;
  InvalidateFrameLocked(w);
  return TRUE;
}

BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  {
    UserGuard lock(UserLock());
    Menu *m = MenuLocked(hMenu);
    if (!m) return FALSE;
    MenuItem item = ItemFromFlags(uFlags, uIDNewItem, lpNewItem);
    size_t at = m->items.size();
    if (uFlags & MF_BYPOSITION) {
      if (uPosition < m->items.size()) at = uPosition;
    } else if (uPosition != static_cast<UINT>(-1)) {
      auto it = std::find_if(m->items.begin(), m->items.end(), [&](const MenuItem &i) { return i.id == uPosition; });
      if (it == m->items.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      at = static_cast<size_t>(it - m->items.begin());
    }
    m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), item);
  }
  RedrawSystemMenuOwner(hMenu);
  return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  return InsertMenuW(hMenu, static_cast<UINT>(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  {
    UserGuard lock(UserLock());
    MenuItem *i = FindItem(hMnu, uPosition, uFlags);
    if (!i) {
      if (GetLastError() != ERROR_INVALID_MENU_HANDLE) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    *i = ItemFromFlags(uFlags, uIDNewItem, lpNewItem);
  }
  RedrawSystemMenuOwner(hMnu);
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  {
    UserGuard lock(UserLock());
    Menu *owner = nullptr;
    MenuItem *i = FindItem(hMenu, uPosition, uFlags, &owner);
    if (!i) {
      if (GetLastError() != ERROR_INVALID_MENU_HANDLE) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    owner->items.erase(owner->items.begin() + (i - owner->items.data()));
  }
  RedrawSystemMenuOwner(hMenu);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  HMENU sub = nullptr;
  {
    UserGuard lock(UserLock());
    MenuItem *i = FindItem(hMenu, uPosition, uFlags);
    if (i) sub = i->submenu;
  }
  if (!RemoveMenu(hMenu, uPosition, uFlags)) return FALSE;
  if (sub) DestroyMenu(sub);
  return TRUE;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  UINT old;
  {
    UserGuard lock(UserLock());
    MenuItem *i = FindItem(hMenu, uIDEnableItem, uEnable);
    if (!i) return -1;
    old = i->state & (MF_GRAYED | MF_DISABLED);
    i->state = (i->state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  }
  RedrawSystemMenuOwner(hMenu);
  return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  UserGuard lock(UserLock());
  MenuItem *i = FindItem(hMenu, uIDCheckItem, uCheck);
  if (!i) return static_cast<DWORD>(-1);
  DWORD old = i->state & MF_CHECKED;
  i->state = (i->state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
  return old;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  UserGuard lock(UserLock());
  MenuItem *i = FindItem(hMenu, uId, uFlags);
  if (!i) return static_cast<UINT>(-1);
  UINT state = i->state | (i->type == MFT_SEPARATOR ? MF_SEPARATOR : 0) | (i->type == MF_BITMAP ? MF_BITMAP : 0) |
               (i->type == MF_OWNERDRAW ? MF_OWNERDRAW : 0);
  if (i->submenu) {
    Menu *sub = MenuLocked(i->submenu);
    state = (sub ? static_cast<UINT>(sub->items.size()) << 8 : 0) | (state & 0xFF) | MF_POPUP;
  }
  return state;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  UserGuard lock(UserLock());
  Menu *m = MenuLocked(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  UserGuard lock(UserLock());
  Menu *m = MenuLocked(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem &i = m->items[static_cast<size_t>(nPos)];
  return i.submenu ? static_cast<UINT>(-1) : static_cast<UINT>(i.id);
}

int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  UserGuard lock(UserLock());
  MenuItem *i = FindItem(hMenu, uIDItem, flags);
  if (!i) return 0;
  if (!lpString || cchMax <= 0) return static_cast<int>(i->text.size());
  size_t n = std::min(i->text.size(), static_cast<size_t>(cchMax - 1));
  std::copy_n(i->text.data(), n, lpString);
  lpString[n] = 0;
  return static_cast<int>(n);
}

BOOL WINAPI GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii) {
  if (!lpmii || lpmii->cbSize < sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UserGuard lock(UserLock());
  MenuItem *i = FindItem(hmenu, item, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!i) {
    if (GetLastError() != ERROR_INVALID_MENU_HANDLE) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if (lpmii->fMask & MIIM_STATE) lpmii->fState = i->state;
  if (lpmii->fMask & MIIM_ID) lpmii->wID = static_cast<UINT>(i->id);
  if (lpmii->fMask & MIIM_SUBMENU) lpmii->hSubMenu = i->submenu;
  if (lpmii->fMask & MIIM_DATA) lpmii->dwItemData = i->data;
  if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) lpmii->fType = i->type == MFT_STRING ? MFT_STRING : i->type;
  if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (lpmii->dwTypeData && lpmii->cch > 0) {
      size_t n = std::min(i->text.size(), static_cast<size_t>(lpmii->cch - 1));
      std::copy_n(i->text.data(), n, lpmii->dwTypeData);
      lpmii->dwTypeData[n] = 0;
      lpmii->cch = static_cast<UINT>(n);
    } else {
      lpmii->cch = static_cast<UINT>(i->text.size());
    }
  }
  return TRUE;
}

BOOL WINAPI SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii) {
  if (!lpmii || lpmii->cbSize < sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    UserGuard lock(UserLock());
    MenuItem *i = FindItem(hmenu, item, fByPositon ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!i) {
      if (GetLastError() != ERROR_INVALID_MENU_HANDLE) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    if (lpmii->fMask & MIIM_STATE) i->state = lpmii->fState;
    if (lpmii->fMask & MIIM_ID) i->id = lpmii->wID;
    if (lpmii->fMask & MIIM_SUBMENU) i->submenu = lpmii->hSubMenu;
    if (lpmii->fMask & MIIM_DATA) i->data = lpmii->dwItemData;
    if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) i->type = lpmii->fType & (MFT_SEPARATOR | MF_BITMAP | MF_OWNERDRAW);
    if ((lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) && lpmii->dwTypeData && i->type == MFT_STRING)
      i->text = lpmii->dwTypeData;
  }
  RedrawSystemMenuOwner(hmenu);
  return TRUE;
}

// A headless popup menu has nobody to choose an item: it closes as if dismissed.
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT *prcRect) {
  {
    UserGuard lock(UserLock());
    if (!MenuLocked(hMenu)) return FALSE;
  }
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SendMessageW(hWnd, WM_ENTERMENULOOP, TRUE, 0);
  SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  SendMessageW(hWnd, WM_EXITMENULOOP, TRUE, 0);
  return (uFlags & TPM_RETURNCMD) ? 0 : TRUE;
}
