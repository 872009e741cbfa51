// Property variants: PropVariantClear and FreePropVariantArray.
#include "propidl.h"
#include "winplat/bstr.h"

namespace {

template <typename Vector, typename FreeOne>
void FreeVector(const Vector &v, FreeOne freeOne) {
  if (v.pElems)
    for (ULONG i = 0; i < v.cElems; ++i) freeOne(v.pElems[i]);
  CoTaskMemFree(v.pElems);
}

}  // namespace

HRESULT WINAPI PropVariantClear(PROPVARIANT *pvar) {
  if (!pvar) return S_OK;
  const VARTYPE vt = pvar->vt;
  if (!(vt & VT_BYREF)) {
    switch (vt) {
      case VT_EMPTY:
      case VT_NULL:
      case VT_I1:
      case VT_I2:
      case VT_I4:
      case VT_I8:
      case VT_UI1:
      case VT_UI2:
      case VT_UI4:
      case VT_UI8:
      case VT_INT:
      case VT_UINT:
      case VT_R4:
      case VT_R8:
      case VT_CY:
      case VT_DATE:
      case VT_BOOL:
      case VT_ERROR:
      case VT_HRESULT:
      case VT_FILETIME:
        break;
      case VT_BSTR:
        winplat::FreeBstr(pvar->bstrVal);
        break;
      case VT_LPSTR:
      case VT_LPWSTR:
      case VT_CLSID:
        CoTaskMemFree(pvar->pwszVal);
        break;
      case VT_BLOB:
        CoTaskMemFree(pvar->blob.pBlobData);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (pvar->punkVal) pvar->punkVal->Release();
        break;
      case VT_VECTOR | VT_I4:
      case VT_VECTOR | VT_UI4:
        CoTaskMemFree(pvar->caul.pElems);
        break;
      case VT_VECTOR | VT_LPSTR:
        FreeVector(pvar->calpstr, [](LPSTR s) { CoTaskMemFree(s); });
        break;
      case VT_VECTOR | VT_LPWSTR:
        FreeVector(pvar->calpwstr, [](LPWSTR s) { CoTaskMemFree(s); });
        break;
      case VT_VECTOR | VT_BSTR:
        FreeVector(pvar->cabstr, [](BSTR s) { winplat::FreeBstr(s); });
        break;
      default:
        return STG_E_INVALIDPARAMETER;
    }
  }
  PropVariantInit(pvar);
  return S_OK;
}

HRESULT WINAPI FreePropVariantArray(ULONG cVariants, PROPVARIANT *rgvars) {
  if (!rgvars) return E_INVALIDARG;
  for (ULONG i = 0; i < cVariants; ++i) PropVariantClear(&rgvars[i]);
  return S_OK;
}
