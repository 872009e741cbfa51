// BSTRs: SysAllocString and its relatives.
#include <cstring>

#include "oleauto.h"
#include "winplat/bstr.h"

namespace {

// A block for |bytes| bytes of text with its length set and the NUL in place; NULL when out of memory
// or too long for the 32-bit length.
BSTR AllocBstr(size_t bytes) {
  if (bytes > 0xFFFFFFF0u - winplat::kBstrHeader) return nullptr;
  BYTE *block = static_cast<BYTE *>(CoTaskMemAlloc(winplat::kBstrHeader + bytes + sizeof(WCHAR)));
  if (!block) return nullptr;
  std::memset(block, 0, winplat::kBstrHeader);
  BSTR s = reinterpret_cast<BSTR>(block + winplat::kBstrHeader);
  *winplat::BstrByteLength(s) = static_cast<DWORD>(bytes);
  block[winplat::kBstrHeader + bytes] = 0;
  block[winplat::kBstrHeader + bytes + 1] = 0;
  return s;
}

}  // namespace

BSTR WINAPI SysAllocStringLen(const OLECHAR *strIn, UINT ui) {
  BSTR s = AllocBstr(size_t(ui) * sizeof(WCHAR));
  if (!s) return nullptr;
  if (strIn)
    std::memcpy(s, strIn, size_t(ui) * sizeof(WCHAR));
  else
    std::memset(s, 0, size_t(ui) * sizeof(WCHAR));
  return s;
}

BSTR WINAPI SysAllocString(const OLECHAR *psz) {
  if (!psz) return nullptr;
  UINT n = 0;
  while (psz[n]) ++n;
  return SysAllocStringLen(psz, n);
}

BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len) {
  BSTR s = AllocBstr(len);
  if (!s) return nullptr;
  if (psz)
    std::memcpy(s, psz, len);
  else
    std::memset(s, 0, len);
  return s;
}

void WINAPI SysFreeString(BSTR bstrString) { winplat::FreeBstr(bstrString); }

UINT WINAPI SysStringByteLen(BSTR bstr) { return bstr ? *winplat::BstrByteLength(bstr) : 0; }

UINT WINAPI SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(WCHAR); }
