// Per-window data: window longs and extra bytes, properties, and the window text.
#include <algorithm>
#include <cstring>

#include "user_private.h"

using namespace user32;

namespace {

// The upper-cased name of a property, or its integer atom.
bool PropKey(LPCWSTR name, wstring *key, ATOM *atom) {
  if (!name) return false;
  if (IS_INTRESOURCE(name)) {
    *atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    key->clear();
    return *atom != 0;
  }
  *atom = 0;
  *key = winplat::Upcase(name);
  return true;
}

Prop *FindProp(Window *w, const wstring &key, ATOM atom) {
  for (Prop &p : w->props)
    if (p.atom == atom && p.name == key) return &p;
  return nullptr;
}

// Reads or writes a pointer-sized or 32-bit value in the extra bytes.
bool ExtraSlot(Window *w, int index, size_t size, BYTE **slot) {
  if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  *slot = w->extra.data() + index;
  return true;
}

LONG_PTR GetLong(HWND hWnd, int nIndex, size_t size) {
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hWnd);
  if (!w) {
    ForeignWindow f;
    if (IsForeignHandle(hWnd) && FindForeignWindow(hWnd, &f)) {
      if (nIndex == GWL_STYLE) return static_cast<LONG>(f.style);
      if (nIndex == GWL_EXSTYLE) return static_cast<LONG>(f.exStyle);
      if (nIndex == GWLP_HWNDPARENT) return reinterpret_cast<LONG_PTR>(f.owner);
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex >= 0) {
    BYTE *slot;
    if (!ExtraSlot(w, nIndex, size, &slot)) return 0;
    if (size == sizeof(LONG)) {
      LONG v;
      memcpy(&v, slot, sizeof(v));
      return v;
    }
    LONG_PTR v;
    memcpy(&v, slot, sizeof(v));
    return v;
  }
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      if (w->style & WS_CHILD) return w->parent ? reinterpret_cast<LONG_PTR>(w->parent->hwnd) : 0;
      return reinterpret_cast<LONG_PTR>(w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetStyle(HWND hWnd, int nIndex, LONG_PTR value) {
  STYLESTRUCT ss{};
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return 0;
    ss.styleOld = nIndex == GWL_STYLE ? w->style : w->exStyle;
  }
  ss.styleNew = static_cast<DWORD>(value);
  SendMessageW(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
  bool topLevel;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return 0;
    if (nIndex == GWL_STYLE)
      w->style = ss.styleNew;
    else
      w->exStyle = ss.styleNew;
    topLevel = IsTopLevel(*w);
  }
  SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
  if (topLevel) PublishTopLevelWindows();
  return static_cast<LONG>(ss.styleOld);
}

LONG_PTR SetLong(HWND hWnd, int nIndex, LONG_PTR value, size_t size) {
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) return SetStyle(hWnd, nIndex, value);
  UserGuard lock(UserLock());
  Window *w = WindowLocked(hWnd);
  if (!w) {
    SetLastError(IsForeignHandle(hWnd) && IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  if (nIndex >= 0) {
    BYTE *slot;
    if (!ExtraSlot(w, nIndex, size, &slot)) return 0;
    if (size == sizeof(LONG)) {
      LONG o, v = static_cast<LONG>(value);
      memcpy(&o, slot, sizeof(o));
      memcpy(slot, &v, sizeof(v));
      old = o;
    } else {
      memcpy(&old, slot, sizeof(old));
      memcpy(slot, &value, sizeof(value));
    }
    return old;
  }
  switch (nIndex) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      if (w->style & WS_CHILD) {
        old = w->parent ? reinterpret_cast<LONG_PTR>(w->parent->hwnd) : 0;
      } else {
        old = reinterpret_cast<LONG_PTR>(w->owner);
        Window *o = WindowLocked(reinterpret_cast<HWND>(value));
        w->owner = o ? TopLevelOf(o)->hwnd : nullptr;
      }
      break;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      break;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) { return GetLong(hWnd, nIndex, sizeof(LONG_PTR)); }
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  return static_cast<LONG>(GetLong(hWnd, nIndex, sizeof(LONG)));
}
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG)));
}

BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
  wstring key;
  ATOM atom;
  bool topLevel;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return FALSE;
    if (!PropKey(lpString, &key, &atom)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Prop *p = FindProp(w, key, atom))
      p->data = hData;
    else
      w->props.push_back(Prop{key, atom, hData});
    topLevel = IsTopLevel(*w);
  }
  if (topLevel) PublishTopLevelWindows();
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString) {
  wstring key;
  ATOM atom;
  if (!PropKey(lpString, &key, &atom)) return nullptr;
  {
    UserGuard lock(UserLock());
    if (Window *w = WindowLocked(hWnd)) {
      Prop *p = FindProp(w, key, atom);
      return p ? p->data : nullptr;
    }
  }
  ForeignWindow f;
  if (atom || !IsForeignHandle(hWnd) || !FindForeignWindow(hWnd, &f)) return nullptr;
  for (auto &p : f.props)
    if (p.first == key) return reinterpret_cast<HANDLE>(p.second);
  return nullptr;
}

HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString) {
  wstring key;
  ATOM atom;
  HANDLE data = nullptr;
  bool topLevel;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w || !PropKey(lpString, &key, &atom)) return nullptr;
    auto it = std::find_if(w->props.begin(), w->props.end(),
                           [&](const Prop &p) { return p.atom == atom && p.name == key; });
    if (it == w->props.end()) return nullptr;
    data = it->data;
    w->props.erase(it);
    topLevel = IsTopLevel(*w);
  }
  if (topLevel) PublishTopLevelWindows();
  return data;
}

int WINAPI EnumPropsW(HWND hWnd, PROPENUMPROCW lpEnumFunc) {
  std::vector<Prop> props;
  {
    UserGuard lock(UserLock());
    Window *w = CheckedWindowLocked(hWnd);
    if (!w) return -1;
    props = w->props;
  }
  int result = -1;
  for (const Prop &p : props) {
    LPCWSTR name = p.atom ? MAKEINTATOM(p.atom) : p.name.c_str();
    result = lpEnumFunc(hWnd, name, p.data);
    if (!result) break;
  }
  return result;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  lpString[0] = 0;
  bool local;
  {
    UserGuard lock(UserLock());
    local = WindowLocked(hWnd) != nullptr;
  }
  if (local) return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                                  reinterpret_cast<LPARAM>(lpString)));
  ForeignWindow f;
  if (!IsForeignHandle(hWnd) || !FindForeignWindow(hWnd, &f)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  size_t n = std::min(f.text.size(), static_cast<size_t>(nMaxCount - 1));
  std::copy_n(f.text.data(), n, lpString);
  lpString[n] = 0;
  return static_cast<int>(n);
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
  bool local;
  {
    UserGuard lock(UserLock());
    local = WindowLocked(hWnd) != nullptr;
  }
  if (local) return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
  ForeignWindow f;
  if (!IsForeignHandle(hWnd) || !FindForeignWindow(hWnd, &f)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(f.text.size());
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  wstring text = lpString ? winplat::FromAnsi(lpString) : wstring();
  return SetWindowTextW(hWnd, lpString ? text.c_str() : nullptr);
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  int length = GetWindowTextLengthW(hWnd);
  std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
  int n = GetWindowTextW(hWnd, buffer.data(), length + 1);
  std::string ansi = winplat::ToAnsi(winplat::wstring_view(buffer.data(), static_cast<size_t>(n)));
  size_t copy = std::min(ansi.size(), static_cast<size_t>(nMaxCount - 1));
  memcpy(lpString, ansi.data(), copy);
  lpString[copy] = 0;
  return static_cast<int>(copy);
}
