// The maps from window, DC, GDI object and menu handles to the framework's objects.
#include <string>
#include <vector>

#include "afx_private.h"
#include "winplat/text.h"

namespace afx {

PermanentMap<HWND, CWnd> &PermanentWindows() {
  static auto *map = new PermanentMap<HWND, CWnd>;
  return *map;
}
PermanentMap<HDC, CDC> &PermanentDCs() {
  static auto *map = new PermanentMap<HDC, CDC>;
  return *map;
}
PermanentMap<HGDIOBJ, CGdiObject> &PermanentGdiObjects() {
  static auto *map = new PermanentMap<HGDIOBJ, CGdiObject>;
  return *map;
}
PermanentMap<HMENU, CMenu> &PermanentMenus() {
  static auto *map = new PermanentMap<HMENU, CMenu>;
  return *map;
}

namespace {

struct TempWndClass {
  std::u16string name;
  TempWndFactory factory;
};

std::mutex &TempClassesLock() {
  static std::mutex lock;
  return lock;
}

std::vector<TempWndClass> &TempClasses() {
  static auto *classes = new std::vector<TempWndClass>;
  return *classes;
}

}  // namespace

void RegisterTempWndClass(LPCWSTR windowClass, TempWndFactory factory) {
  std::lock_guard<std::mutex> lock(TempClassesLock());
  TempClasses().push_back({windowClass, factory});
}

CWnd *NewTempWnd(HWND hWnd) {
  WCHAR name[64] = {};
  TempWndFactory factory = nullptr;
  if (::GetClassNameW(hWnd, name, 64) > 0) {
    std::lock_guard<std::mutex> lock(TempClassesLock());
    for (const TempWndClass &c : TempClasses())
      if (winplat::EqualNoCase(c.name, name)) factory = c.factory;
  }
  CWnd *wnd = factory ? factory() : new CWnd;
  wnd->m_hWnd = hWnd;
  return wnd;
}

CGdiObject *NewTempGdiObject(HGDIOBJ hObject) {
  CGdiObject *object;
  switch (::GetObjectType(hObject)) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      object = new CPen;
      break;
    case OBJ_BRUSH:
      object = new CBrush;
      break;
    case OBJ_FONT:
      object = new CFont;
      break;
    case OBJ_BITMAP:
      object = new CBitmap;
      break;
    case OBJ_REGION:
      object = new CRgn;
      break;
    case OBJ_PAL:
      object = new CPalette;
      break;
    default:
      object = new CGdiObject;
      break;
  }
  object->m_hObject = hObject;
  return object;
}

namespace {

// The permanent object of the handle, else the thread's temporary one (made on first use).
template <class Handle, class Object, class Make>
Object *FromHandle(Handle h, PermanentMap<Handle, Object> &permanent,
                   std::unordered_map<Handle, Object *> &temps, Make make) {
  if (!h) return nullptr;
  if (Object *object = permanent.Lookup(h)) return object;
  auto it = temps.find(h);
  if (it != temps.end()) return it->second;
  Object *object = make(h);
  temps.emplace(h, object);
  return object;
}

}  // namespace

}  // namespace afx

CWnd *PASCAL CWnd::FromHandle(HWND hWnd) {
  return afx::FromHandle(hWnd, afx::PermanentWindows(), afx::Thread().tempWnds, afx::NewTempWnd);
}

CWnd *PASCAL CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? afx::PermanentWindows().Lookup(hWnd) : nullptr; }

void PASCAL CWnd::DeleteTempMap() { afx::DeleteTempMaps(); }

CDC *PASCAL CDC::FromHandle(HDC hDC) {
  return afx::FromHandle(hDC, afx::PermanentDCs(), afx::Thread().tempDCs, [](HDC h) {
    auto *dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = h;
    return dc;
  });
}

void PASCAL CDC::DeleteTempMap() { afx::DeleteTempMaps(); }

CGdiObject *PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
  return afx::FromHandle(hObject, afx::PermanentGdiObjects(), afx::Thread().tempGdiObjects, afx::NewTempGdiObject);
}

void PASCAL CGdiObject::DeleteTempMap() { afx::DeleteTempMaps(); }

CMenu *PASCAL CMenu::FromHandle(HMENU hMenu) {
  return afx::FromHandle(hMenu, afx::PermanentMenus(), afx::Thread().tempMenus, [](HMENU h) {
    auto *m = new CMenu;
    m->m_hMenu = h;
    return m;
  });
}

void PASCAL CMenu::DeleteTempMap() { afx::DeleteTempMaps(); }
