// Task memory: CoTaskMemAlloc/Realloc/Free and the IMalloc that hands it out.
#include "heapapi.h"
#include "objbase.h"

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return HeapAlloc(GetProcessHeap(), 0, cb); }

LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (!pv) return CoTaskMemAlloc(cb);
  if (cb == 0) {
    HeapFree(GetProcessHeap(), 0, pv);
    return nullptr;
  }
  return HeapReAlloc(GetProcessHeap(), 0, pv, cb);
}

void WINAPI CoTaskMemFree(LPVOID pv) {
  if (pv) HeapFree(GetProcessHeap(), 0, pv);
}

namespace {

// One process-wide allocator; its reference count is not tracked, as it never goes away.
struct TaskAllocator final : IMalloc {
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMalloc)) {
      *ppv = static_cast<IMalloc *>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP_(void *) Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
  STDMETHODIMP_(void *) Realloc(void *pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
  STDMETHODIMP_(void) Free(void *pv) override { CoTaskMemFree(pv); }
  STDMETHODIMP_(SIZE_T) GetSize(void *pv) override {
    return pv ? HeapSize(GetProcessHeap(), 0, pv) : static_cast<SIZE_T>(-1);
  }
  STDMETHODIMP_(int) DidAlloc(void *pv) override { return pv ? -1 : 0; }
  STDMETHODIMP_(void) HeapMinimize() override {}
};

TaskAllocator g_taskAllocator;

}  // namespace

HRESULT WINAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC *ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  if (dwMemContext != MEMCTX_TASK) {
    *ppMalloc = nullptr;
    return E_INVALIDARG;
  }
  *ppMalloc = &g_taskAllocator;
  return S_OK;
}
