// Platform-internal registry of the COM classes that platform DLLs serve in process.
#pragma once

#include "../unknwn.h"

namespace winplat {

// Makes one object of a class; |outer| is non-null only for aggregation (classes refuse it).
typedef HRESULT (*ComClassConstructor)(IUnknown *outer, REFIID riid, void **ppv);

// Adds (or replaces) a class that CoCreateInstance and CoGetClassObject find; a DLL calls it when
// it loads. Returns false for a null constructor.
bool RegisterComClass(REFCLSID clsid, ComClassConstructor constructor);
void UnregisterComClass(REFCLSID clsid);

}  // namespace winplat
