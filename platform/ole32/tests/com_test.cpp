// COM start-up per thread, object creation from the class registry, GUID text and property variants.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "objbase.h"
#include "propidl.h"
#include "windows.h"
#include "winplat/com.h"
#include "wintest/test_root.h"

namespace {

DEFINE_GUID(CLSID_Counter, 0x1B2C3D4E, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
DEFINE_GUID(IID_ICounter, 0x1B2C3D4E, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);

std::atomic<int> g_live{0};

struct ICounter : IUnknown {
  STDMETHOD_(int, Next)() PURE;
};

class Counter final : public ICounter {
 public:
  Counter() { ++g_live; }
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICounter)) {
      *ppv = static_cast<ICounter *>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  STDMETHODIMP_(int) Next() override { return ++value_; }

 private:
  ~Counter() { --g_live; }
  ULONG refs_ = 1;
  int value_ = 0;
};

HRESULT CreateCounter(IUnknown *outer, REFIID riid, void **ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  Counter *counter = new Counter;
  HRESULT hr = counter->QueryInterface(riid, ppv);
  counter->Release();
  return hr;
}

class ComTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(winplat::RegisterComClass(CLSID_Counter, CreateCounter)); }
  void TearDown() override { winplat::UnregisterComClass(CLSID_Counter); }
  wintest::TestRoot root_;
};

TEST_F(ComTest, InitialisationCountsPerThread) {
  void *object = reinterpret_cast<void *>(1);
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object));
  EXPECT_EQ(nullptr, object);

  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));  // not counted
  EXPECT_EQ(E_INVALIDARG, CoInitialize(reinterpret_cast<void *>(1)));

  // Another thread has COM of its own.
  std::thread([] {
    void *other = nullptr;
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_ICounter, &other));
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_ICounter, &other));
    static_cast<ICounter *>(other)->Release();
    CoUninitialize();
  }).join();

  CoUninitialize();
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object));
  static_cast<ICounter *>(object)->Release();
  CoUninitialize();
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object));
  CoUninitialize();  // one too many: ignored
  EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));  // a fresh start may change the model
  CoUninitialize();
}

TEST_F(ComTest, CreationAndReferenceCounts) {
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  static const GUID kUnknownClass = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  static const struct {
    const GUID *clsid;
    DWORD context;
    const GUID *iid;
    bool outer;
    HRESULT hr;
  } cases[] = {
      {&CLSID_Counter, CLSCTX_INPROC_SERVER, &IID_ICounter, false, S_OK},
      {&CLSID_Counter, CLSCTX_ALL, &IID_IUnknown, false, S_OK},
      {&CLSID_Counter, CLSCTX_LOCAL_SERVER, &IID_ICounter, false, REGDB_E_CLASSNOTREG},
      {&kUnknownClass, CLSCTX_ALL, &IID_IUnknown, false, REGDB_E_CLASSNOTREG},
      {&CLSID_Counter, CLSCTX_ALL, &IID_IPersistFile, false, E_NOINTERFACE},
      {&CLSID_Counter, CLSCTX_ALL, &IID_IUnknown, true, CLASS_E_NOAGGREGATION},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto &c = cases[i];
    void *object = reinterpret_cast<void *>(1);
    IUnknown *outer = c.outer ? reinterpret_cast<IUnknown *>(&object) : nullptr;
    EXPECT_EQ(c.hr, CoCreateInstance(*c.clsid, outer, c.context, *c.iid, &object));
    EXPECT_EQ(c.hr == S_OK, object != nullptr);
    if (object) static_cast<IUnknown *>(object)->Release();
    EXPECT_EQ(0, g_live);
  }
  EXPECT_EQ(E_POINTER, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr));

  // Every reference keeps the object; the last Release destroys it.
  ICounter *counter = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_ICounter, reinterpret_cast<void **>(&counter)));
  EXPECT_EQ(2u, counter->AddRef());
  IUnknown *unknown = nullptr;
  ASSERT_EQ(S_OK, counter->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)));
  EXPECT_EQ(2u, counter->Release());
  EXPECT_EQ(1u, unknown->Release());
  EXPECT_EQ(1, counter->Next());
  EXPECT_EQ(1, g_live);
  EXPECT_EQ(0u, counter->Release());
  EXPECT_EQ(0, g_live);

  // The class object makes the same objects.
  IClassFactory *factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Counter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void **>(&factory)));
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ICounter, reinterpret_cast<void **>(&counter)));
  EXPECT_EQ(0u, factory->Release());
  EXPECT_EQ(1, counter->Next());
  counter->Release();
  EXPECT_EQ(0, g_live);
  CoUninitialize();
}

TEST_F(ComTest, GuidText) {
  static const GUID kWiaDevMgr = {0xA1F4E726, 0x8CF1, 0x11D1, {0xBF, 0x92, 0x00, 0x60, 0x08, 0x1E, 0xD8, 0x11}};
  WCHAR text[39];
  EXPECT_EQ(39, StringFromGUID2(kWiaDevMgr, text, 39));
  EXPECT_EQ(std::u16string(u"{A1F4E726-8CF1-11D1-BF92-0060081ED811}"), text);
  EXPECT_EQ(0, StringFromGUID2(kWiaDevMgr, text, 38));

  GUID parsed;
  EXPECT_EQ(S_OK, CLSIDFromString(u"{a1f4e726-8cf1-11d1-bf92-0060081ed811}", &parsed));
  EXPECT_TRUE(IsEqualGUID(kWiaDevMgr, parsed));
  for (const char16_t *bad : {u"A1F4E726-8CF1-11D1-BF92-0060081ED811", u"{A1F4E726-8CF1-11D1-BF92-0060081ED81}",
                              u"{A1F4E726-8CF1-11D1-BF92-0060081ED811}x", u"{A1F4E726-8CF1-11D1-BF920060081ED8111}",
                              u"{G1F4E726-8CF1-11D1-BF92-0060081ED811}", u""}) {
    SCOPED_TRACE(std::string(bad, bad + std::char_traits<char16_t>::length(bad)));
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(bad, &parsed));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, parsed));
  }
}

TEST_F(ComTest, PropVariantClearFreesWhatItOwns) {
  PROPVARIANT pv;
  PropVariantInit(&pv);
  pv.vt = VT_LPWSTR;
  pv.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(8));
  EXPECT_EQ(S_OK, PropVariantClear(&pv));
  EXPECT_EQ(VT_EMPTY, pv.vt);
  EXPECT_EQ(nullptr, pv.pwszVal);

  pv.vt = VT_VECTOR | VT_LPSTR;
  pv.calpstr.cElems = 2;
  pv.calpstr.pElems = static_cast<LPSTR *>(CoTaskMemAlloc(2 * sizeof(LPSTR)));
  pv.calpstr.pElems[0] = static_cast<LPSTR>(CoTaskMemAlloc(4));
  pv.calpstr.pElems[1] = nullptr;
  EXPECT_EQ(S_OK, PropVariantClear(&pv));

  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  pv.vt = VT_UNKNOWN;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void **>(&pv.punkVal)));
  EXPECT_EQ(1, g_live);
  EXPECT_EQ(S_OK, PropVariantClear(&pv));
  EXPECT_EQ(0, g_live);
  CoUninitialize();

  pv.vt = 0x0FFF;  // no such type: left alone
  pv.ulVal = 7;
  EXPECT_EQ(STG_E_INVALIDPARAMETER, PropVariantClear(&pv));
  EXPECT_EQ(0x0FFF, pv.vt);
  EXPECT_EQ(S_OK, PropVariantClear(nullptr));
}

}  // namespace
