// Platform-internal layout of a BSTR block, shared by oleaut32 and ole32's PropVariantClear.
#pragma once

#include "../objbase.h"
#include "../wtypes.h"

namespace winplat {

// Task memory: 4 bytes of padding, the byte length (DWORD), the characters and a NUL; the BSTR
// points at the characters, so they stay 8-byte aligned.
constexpr size_t kBstrHeader = 8;

inline DWORD *BstrByteLength(BSTR s) { return reinterpret_cast<DWORD *>(reinterpret_cast<BYTE *>(s) - 4); }
inline void FreeBstr(BSTR s) {
  if (s) CoTaskMemFree(reinterpret_cast<BYTE *>(s) - kBstrHeader);
}

}  // namespace winplat
