// Property variants: PROPVARIANT and PropVariantClear.
#pragma once

#include <cstring>

#include "objidl.h"
#include "wtypes.h"

typedef struct tagBLOB {
  ULONG cbSize;
  BYTE *pBlobData;
} BLOB;
typedef struct tagCALPSTR {
  ULONG cElems;
  LPSTR *pElems;
} CALPSTR;
typedef struct tagCALPWSTR {
  ULONG cElems;
  LPWSTR *pElems;
} CALPWSTR;
typedef struct tagCABSTR {
  ULONG cElems;
  BSTR *pElems;
} CABSTR;
typedef struct tagCAUL {
  ULONG cElems;
  ULONG *pElems;
} CAUL;
typedef struct tagCAL {
  ULONG cElems;
  LONG *pElems;
} CAL;

typedef struct tagPROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    CHAR cVal;
    UCHAR bVal;
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    LARGE_INTEGER hVal;
    ULARGE_INTEGER uhVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    FILETIME filetime;
    CLSID *puuid;
    BLOB blob;
    BSTR bstrVal;
    LPSTR pszVal;
    LPWSTR pwszVal;
    IUnknown *punkVal;
    CAL cal;
    CAUL caul;
    CALPSTR calpstr;
    CALPWSTR calpwstr;
    CABSTR cabstr;
  };
} PROPVARIANT, *LPPROPVARIANT;
typedef const PROPVARIANT *REFPROPVARIANT;
static_assert(sizeof(PROPVARIANT) == 8 + 2 * sizeof(void *), "PROPVARIANT layout");

typedef ULONG PROPID;

inline void PropVariantInit(PROPVARIANT *pvar) { std::memset(pvar, 0, sizeof(PROPVARIANT)); }
// Frees what the variant owns (strings, CLSID, blob, vectors of those, BSTRs, a reference to an
// interface) and zeroes it; STG_E_INVALIDPARAMETER (and nothing freed) for a type it does not know.
WINBASEAPI HRESULT WINAPI PropVariantClear(PROPVARIANT *pvar);
WINBASEAPI HRESULT WINAPI FreePropVariantArray(ULONG cVariants, PROPVARIANT *rgvars);
