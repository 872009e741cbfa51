// CObject, run-time classes and the list of classes FromName searches.
#include <mutex>
#include <vector>

#include "afx.h"
#include "winplat/text.h"

namespace {

struct ClassEntry {
  CRuntimeClass *cls;
  HMODULE module;
  const AFX_CLASSINIT *init;
};

std::mutex &ClassLock() {
  static std::mutex lock;
  return lock;
}

std::vector<ClassEntry> &Classes() {
  static std::vector<ClassEntry> *classes = new std::vector<ClassEntry>;  // outlives every module
  return *classes;
}

HMODULE ModuleOfAddress(const void *address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             &CObject::_GetBaseClass, nullptr, nullptr};

CRuntimeClass *PASCAL CObject::_GetBaseClass() { return nullptr; }
CRuntimeClass *PASCAL CObject::GetThisClass() { return RUNTIME_CLASS(CObject); }
CRuntimeClass *CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
CObject::~CObject() {}
void CObject::Serialize(CArchive &) {}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

BOOL CObject::IsKindOf(const CRuntimeClass *pClass) const {
  return pClass && GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject *AFXAPI AfxDynamicDownCast(CRuntimeClass *pClass, CObject *pObject) {
  return pObject && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass *pBaseClass) const {
  if (!pBaseClass) return FALSE;
  for (const CRuntimeClass *c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

CObject *CRuntimeClass::CreateObject() {
  if (!m_pfnCreateObject) {
    AfxTrace(u"CRuntimeClass::CreateObject: %hs is not dynamically creatable\n", m_lpszClassName);
    return nullptr;
  }
  try {
    return m_pfnCreateObject();
  } catch (CException *e) {
    e->Delete();
  } catch (const std::bad_alloc &) {
  }
  return nullptr;
}

CRuntimeClass *PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (!lpszClassName) return nullptr;
  HMODULE caller = AfxGetModuleState()->m_hModule;
  std::lock_guard<std::mutex> lock(ClassLock());
  CRuntimeClass *other = nullptr;
  for (const ClassEntry &e : Classes()) {
    if (std::strcmp(e.cls->m_lpszClassName, lpszClassName) != 0) continue;
    if (e.module == caller) return e.cls;
    if (!other) other = e.cls;
  }
  return other;
}

CRuntimeClass *PASCAL CRuntimeClass::FromName(LPCWSTR lpszClassName) {
  if (!lpszClassName) return nullptr;
  return FromName(winplat::ToAnsi(lpszClassName).c_str());
}

CObject *PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  CRuntimeClass *cls = FromName(lpszClassName);
  return cls ? cls->CreateObject() : nullptr;
}

CObject *PASCAL CRuntimeClass::CreateObject(LPCWSTR lpszClassName) {
  CRuntimeClass *cls = FromName(lpszClassName);
  return cls ? cls->CreateObject() : nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass *pNewClass) : m_pClass(pNewClass) {
  HMODULE module = ModuleOfAddress(pNewClass);
  std::lock_guard<std::mutex> lock(ClassLock());
  Classes().push_back({pNewClass, module, this});
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
  std::lock_guard<std::mutex> lock(ClassLock());
  auto &classes = Classes();
  for (auto it = classes.begin(); it != classes.end(); ++it)
    if (it->init == this) {
      classes.erase(it);
      break;
    }
}
