// Automation: BSTRs (SysAllocString ...) and VARIANTs (VariantInit/VariantClear).
#pragma once

#include "unknwn.h"
#include "wtypes.h"

struct IDispatch;

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown *punkVal;
    IDispatch *pdispVal;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    PVOID byref;
    struct {
      PVOID pvRecord;
      PVOID pRecInfo;
    };
  };
} VARIANT, VARIANTARG, *LPVARIANT, *LPVARIANTARG;
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void *), "VARIANT layout");

// A BSTR is a length-prefixed, NUL-terminated UTF-16 string in task memory; SysStringLen gives its
// length in characters (embedded NULs count), NULL counts as the empty string.
WINBASEAPI BSTR WINAPI SysAllocString(const OLECHAR *psz);
WINBASEAPI BSTR WINAPI SysAllocStringLen(const OLECHAR *strIn, UINT ui);
WINBASEAPI BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len);
WINBASEAPI void WINAPI SysFreeString(BSTR bstrString);
WINBASEAPI UINT WINAPI SysStringLen(BSTR pbstr);
WINBASEAPI UINT WINAPI SysStringByteLen(BSTR bstr);

WINBASEAPI void WINAPI VariantInit(VARIANTARG *pvarg);
// Frees what the variant owns (a BSTR, a reference to an interface) and leaves it VT_EMPTY;
// DISP_E_BADVARTYPE (and nothing freed) for a type it does not know.
WINBASEAPI HRESULT WINAPI VariantClear(VARIANTARG *pvarg);
