// The maps from window, DC, GDI object and menu handles to the framework's objects.
#include "afx_private.h"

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
  return afx::FromHandle(hWnd, afx::PermanentWindows(), afx::Thread().tempWnds, [](HWND h) {
    auto *w = new CWnd;
    w->m_hWnd = h;
    return w;
  });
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
  return afx::FromHandle(hObject, afx::PermanentGdiObjects(), afx::Thread().tempGdiObjects, [](HGDIOBJ h) {
    auto *o = new CGdiObject;
    o->m_hObject = h;
    return o;
  });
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
