// Window classes: registration, lookup by name and module, class information and class longs.
#include <algorithm>

#include "host_user.h"
#include "system_classes.h"
#include "user_private.h"
#include "winplat/module.h"

using namespace user32;

namespace user32 {
namespace {

constexpr size_t kMaxClassName = 256;
constexpr int kMaxExtraBytes = 40000;

struct ClassTable {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::vector<SystemClassInitFn> inits;
  bool initsRun = false;
};

ClassTable &Classes() {
  static auto *table = new ClassTable();
  return *table;
}

// An integer atom named by the class argument: MAKEINTATOM(n) or "#n".
bool ClassAtomOf(LPCWSTR name, ATOM *atom) {
  if (IS_INTRESOURCE(name)) {
    *atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return true;
  }
  if (name[0] != u'#' || !name[1]) return false;
  uint32_t value = 0;
  for (LPCWSTR p = name + 1; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    value = value * 10 + (*p - u'0');
    if (value > 0xFFFF) return false;
  }
  *atom = static_cast<ATOM>(value);
  return true;
}

bool Matches(const WindowClass &c, LPCWSTR name) {
  ATOM atom;
  if (ClassAtomOf(name, &atom)) return c.atom == atom;
  return !c.name.empty() && winplat::EqualNoCase(c.name, name);
}

void RunSystemClassInits() {
  auto &t = Classes();
  if (t.initsRun) return;
  t.initsRun = true;
  for (SystemClassInitFn fn : t.inits) fn();
}

ATOM AddClass(const WNDCLASSEXW &wc, bool system, ATOM fixedAtom) {
  UserGuard lock(UserLock());
  auto &t = Classes();
  auto c = std::make_shared<WindowClass>();
  if (fixedAtom) {
    c->atom = fixedAtom;
  } else {
    ATOM atom;
    if (ClassAtomOf(wc.lpszClassName, &atom)) {
      c->atom = atom;
    } else {
      c->name = wc.lpszClassName;
      // The same name registered again (by another module) keeps its atom.
      for (auto &other : t.classes)
        if (!other->name.empty() && winplat::EqualNoCase(other->name, c->name)) c->atom = other->atom;
      if (!c->atom) c->atom = t.nextAtom++;
    }
  }
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->classExtraBytes = wc.cbClsExtra;
  c->windowExtraBytes = wc.cbWndExtra;
  c->instance = system ? nullptr : (wc.hInstance ? wc.hInstance : ProgramInstance());
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
    c->menuNameText = wc.lpszMenuName;
    c->menuName = c->menuNameText.c_str();
  } else {
    c->menuName = wc.lpszMenuName;
  }
  c->system = system;
  c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  t.classes.push_back(c);
  return c->atom;
}

// The registered class of exactly this module (or the system's), for registration clashes and
// GetClassInfo.
std::shared_ptr<WindowClass> FindExactLocked(LPCWSTR name, HINSTANCE instance, bool system) {
  for (auto &c : Classes().classes) {
    if (c->removed || !Matches(*c, name)) continue;
    if (system ? c->system : (!c->system && c->instance == instance)) return c;
  }
  return nullptr;
}

bool ValidClassName(LPCWSTR name) {
  if (!name) return false;
  if (IS_INTRESOURCE(name)) return name != nullptr;
  size_t n = winplat::WideLength(name);
  return n > 0 && n < kMaxClassName;
}

ATOM Register(const WNDCLASSEXW &wc) {
  if (!ValidClassName(wc.lpszClassName) || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
      wc.cbClsExtra > kMaxExtraBytes || wc.cbWndExtra > kMaxExtraBytes || !wc.lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  {
    UserGuard lock(UserLock());
    RunSystemClassInits();
    HINSTANCE instance = wc.hInstance ? wc.hInstance : ProgramInstance();
    bool clash = FindExactLocked(wc.lpszClassName, instance, false) != nullptr;
    // A global class clashes with a global class of any module.
    if (!clash && (wc.style & CS_GLOBALCLASS)) {
      for (auto &c : Classes().classes)
        if (!c->removed && !c->system && (c->style & CS_GLOBALCLASS) && Matches(*c, wc.lpszClassName)) clash = true;
    }
    if (clash) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  return AddClass(wc, false, 0);
}

std::shared_ptr<WindowClass> ClassForInfo(HINSTANCE instance, LPCWSTR name) {
  UserGuard lock(UserLock());
  RunSystemClassInits();
  if (!name) return nullptr;
  if (instance) {
    if (auto c = FindExactLocked(name, instance, false)) return c;
  }
  return FindClassLocked(name, instance);
}

}  // namespace

SystemClassInit::SystemClassInit(SystemClassInitFn fn) {
  UserGuard lock(UserLock());
  Classes().inits.push_back(fn);
}

ATOM RegisterSystemClass(const WNDCLASSEXW &wc) {
  UserGuard lock(UserLock());
  if (!ValidClassName(wc.lpszClassName) || FindExactLocked(wc.lpszClassName, nullptr, true)) return 0;
  return AddClass(wc, true, 0);
}

ATOM RegisterSystemClassAtom(const WNDCLASSEXW &wc, ATOM atom) {
  UserGuard lock(UserLock());
  if (!atom || FindExactLocked(MAKEINTATOM(atom), nullptr, true)) return 0;
  return AddClass(wc, true, atom);
}

namespace {
// Known before any lock is taken: the loader calls in while holding its own lock.
const HINSTANCE g_program = GetModuleHandleW(nullptr);
}  // namespace

HINSTANCE ProgramInstance() { return g_program; }

std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance) {
  RunSystemClassInits();
  if (!name) return nullptr;
  auto &classes = Classes().classes;
  HINSTANCE own = instance ? instance : ProgramInstance();
  for (auto &c : classes)
    if (!c->removed && !c->system && c->instance == own && Matches(*c, name)) return c;
  for (auto &c : classes)
    if (!c->removed && !c->system && (c->style & CS_GLOBALCLASS) && Matches(*c, name)) return c;
  for (auto &c : classes)
    if (!c->removed && c->system && Matches(*c, name)) return c;
  return nullptr;
}

namespace {

// The classes a module registered go with it: their procedures are no more.
void DropClassesOfModule(HMODULE module) {
  UserGuard lock(UserLock());
  auto &classes = Classes().classes;
  for (auto &c : classes)
    if (!c->system && c->instance == module) c->removed = true;
  std::erase_if(classes, [](const std::shared_ptr<WindowClass> &c) { return c->removed; });
}

[[maybe_unused]] const bool g_dropOnUnload = [] {
  host::PinThisLibrary();
  winplat::AddModuleUnloadCallback(DropClassesOfModule);
  return true;
}();

}  // namespace

}  // namespace user32

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *lpWndClass) {
  if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*lpWndClass);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW *lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW wc{sizeof(wc), lpWndClass->style, lpWndClass->lpfnWndProc, lpWndClass->cbClsExtra,
                 lpWndClass->cbWndExtra, lpWndClass->hInstance, lpWndClass->hIcon, lpWndClass->hCursor,
                 lpWndClass->hbrBackground, lpWndClass->lpszMenuName, lpWndClass->lpszClassName, nullptr};
  return Register(wc);
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  UserGuard lock(UserLock());
  if (!ValidClassName(lpClassName)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  auto c = FindExactLocked(lpClassName, hInstance ? hInstance : ProgramInstance(), false);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  c->removed = true;
  std::erase_if(Classes().classes, [](const std::shared_ptr<WindowClass> &k) { return k->removed; });
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx) {
  if (!lpwcx) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  auto c = ClassForInfo(hInstance, lpszClass);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  lpwcx->style = c->style;
  lpwcx->lpfnWndProc = c->proc;
  lpwcx->cbClsExtra = c->classExtraBytes;
  lpwcx->cbWndExtra = c->windowExtraBytes;
  lpwcx->hInstance = c->system ? nullptr : c->instance;
  lpwcx->hIcon = c->icon;
  lpwcx->hIconSm = c->iconSmall;
  lpwcx->hCursor = c->cursor;
  lpwcx->hbrBackground = c->background;
  lpwcx->lpszMenuName = c->menuName;
  lpwcx->lpszClassName = lpszClass;
  return c->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExW(hInstance, lpClassName, &wc)) return FALSE;
  *lpWndClass = WNDCLASSW{wc.style,         wc.lpfnWndProc, wc.cbClsExtra,   wc.cbWndExtra, wc.hInstance,
                          wc.hIcon,         wc.hCursor,     wc.hbrBackground, wc.lpszMenuName,
                          wc.lpszClassName};
  return TRUE;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  wstring name;
  {
    UserGuard lock(UserLock());
    Window *w = WindowOrDesktopLocked(hWnd);
    if (!w) {
      if (!IsForeignHandle(hWnd)) return 0;
      ForeignWindow f;
      if (!FindForeignWindow(hWnd, &f)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      name = f.className;
    } else if (w == &Desktop()) {
      name = u"#32769";
    } else if (!w->cls->name.empty()) {
      name = w->cls->name;
    } else {
      name = u"#" + winplat::FromUtf8(std::to_string(w->cls->atom));
    }
  }
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t n = std::min(name.size(), static_cast<size_t>(nMaxCount - 1));
  std::copy_n(name.data(), n, lpClassName);
  lpClassName[n] = 0;
  return static_cast<int>(n);
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) return 0;
  WindowClass &c = *w->cls;
  if (nIndex >= 0) {
    if (static_cast<size_t>(nIndex) + sizeof(ULONG_PTR) > c.extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    ULONG_PTR v;
    memcpy(&v, c.extra.data() + nIndex, sizeof(v));
    return v;
  }
  switch (nIndex) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.windowExtraBytes);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.classExtraBytes);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  UserGuard lock(UserLock());
  Window *w = CheckedWindowLocked(hWnd);
  if (!w) return 0;
  WindowClass &c = *w->cls;
  ULONG_PTR old = 0;
  if (nIndex >= 0) {
    if (static_cast<size_t>(nIndex) + sizeof(ULONG_PTR) > c.extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    memcpy(&old, c.extra.data() + nIndex, sizeof(old));
    memcpy(c.extra.data() + nIndex, &dwNewLong, sizeof(dwNewLong));
    return old;
  }
  auto swap = [&](auto &field) {
    old = (ULONG_PTR)field;
    field = (std::remove_reference_t<decltype(field)>)dwNewLong;
    return old;
  };
  switch (nIndex) {
    case GCLP_HBRBACKGROUND: return swap(c.background);
    case GCLP_HCURSOR: return swap(c.cursor);
    case GCLP_HICON: return swap(c.icon);
    case GCLP_HICONSM: return swap(c.iconSmall);
    case GCLP_HMODULE: return swap(c.instance);
    case GCLP_WNDPROC: return swap(c.proc);
    case GCL_STYLE: return swap(c.style);
    case GCL_CBWNDEXTRA: return swap(c.windowExtraBytes);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}
