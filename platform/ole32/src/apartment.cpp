// COM start-up per thread (CoInitialize/CoInitializeEx/CoUninitialize) and object creation from
// the in-process class registry.
#include <atomic>
#include <mutex>
#include <vector>

#include "objbase.h"
#include "ole32_private.h"
#include "winplat/com.h"

namespace {

struct ThreadApartment {
  ULONG count = 0;
  bool apartmentThreaded = false;
};
thread_local ThreadApartment t_apartment;

struct ClassEntry {
  CLSID clsid;
  winplat::ComClassConstructor constructor;
};

struct ClassRegistry {
  std::mutex lock;
  std::vector<ClassEntry> classes;
};

ClassRegistry &Registry() {
  static ClassRegistry *registry = new ClassRegistry;  // outlives every DLL's unload
  return *registry;
}

winplat::ComClassConstructor FindClass(REFCLSID clsid) {
  ClassRegistry &registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (const ClassEntry &entry : registry.classes)
    if (IsEqualCLSID(entry.clsid, clsid)) return entry.constructor;
  return nullptr;
}

// The class object CoGetClassObject hands out: a factory over the class's constructor.
class ClassFactory final : public winplat::ComObject<IClassFactory> {
 public:
  explicit ClassFactory(winplat::ComClassConstructor constructor) : constructor_(constructor) {}

  bool Serves(REFIID riid) const override { return IsEqualIID(riid, IID_IClassFactory); }
  STDMETHODIMP CreateInstance(IUnknown *outer, REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return constructor_(outer, riid, ppv);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  ~ClassFactory() = default;
  winplat::ComClassConstructor constructor_;
};

}  // namespace

namespace winplat {

bool RegisterComClass(REFCLSID clsid, ComClassConstructor constructor) {
  if (!constructor) return false;
  ClassRegistry &registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (ClassEntry &entry : registry.classes)
    if (IsEqualCLSID(entry.clsid, clsid)) {
      entry.constructor = constructor;
      return true;
    }
  registry.classes.push_back({clsid, constructor});
  return true;
}

void UnregisterComClass(REFCLSID clsid) {
  ClassRegistry &registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  std::erase_if(registry.classes, [&](const ClassEntry &entry) { return IsEqualCLSID(entry.clsid, clsid); });
}

}  // namespace winplat

namespace ole32 {
bool ThreadHasCom() { return t_apartment.count > 0; }
}  // namespace ole32

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  const bool apartment = dwCoInit & COINIT_APARTMENTTHREADED;
  ThreadApartment &state = t_apartment;
  if (state.count == 0) {
    state.apartmentThreaded = apartment;
    state.count = 1;
    return S_OK;
  }
  if (state.apartmentThreaded != apartment) return RPC_E_CHANGED_MODE;
  ++state.count;
  return S_FALSE;
}

HRESULT WINAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void WINAPI CoUninitialize(void) {
  if (t_apartment.count > 0) --t_apartment.count;
}

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID *ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (!ole32::ThreadHasCom()) return CO_E_NOTINITIALIZED;
  winplat::ComClassConstructor constructor = FindClass(rclsid);
  if (!constructor || !(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  ClassFactory *factory = new ClassFactory(constructor);
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID *ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!ole32::ThreadHasCom()) return CO_E_NOTINITIALIZED;
  winplat::ComClassConstructor constructor = FindClass(rclsid);
  if (!constructor || !(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  HRESULT hr = constructor(pUnkOuter, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}
