// Platform-internal registry of the COM classes that platform DLLs serve in process.
#pragma once

#include <atomic>

#include "../unknwn.h"

namespace winplat {

// Makes one object of a class; |outer| is non-null only for aggregation (classes refuse it).
typedef HRESULT (*ComClassConstructor)(IUnknown *outer, REFIID riid, void **ppv);

// Adds (or replaces) a class that CoCreateInstance and CoGetClassObject find; a DLL calls it when
// it loads. Returns false for a null constructor.
bool RegisterComClass(REFCLSID clsid, ComClassConstructor constructor);
void UnregisterComClass(REFCLSID clsid);

// The IUnknown of an object that serves the one interface |I| (and those |I| derives from, which
// Serves names): counted from 1, deleted at the last Release.
template <class I>
class ComObject : public I {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || Serves(riid)) {
      *ppv = static_cast<I *>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;
  virtual bool Serves(REFIID riid) const = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace winplat
