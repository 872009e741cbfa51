// GUIDs as text: StringFromGUID2, CLSIDFromString and IIDFromString.
#include <cstdio>

#include "objbase.h"

int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  constexpr int kChars = 39;
  if (!lpsz || cchMax < kChars) return 0;
  char text[kChars + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", rguid.Data1, rguid.Data2,
                rguid.Data3, rguid.Data4[0], rguid.Data4[1], rguid.Data4[2], rguid.Data4[3], rguid.Data4[4],
                rguid.Data4[5], rguid.Data4[6], rguid.Data4[7]);
  for (int i = 0; i < kChars; ++i) lpsz[i] = static_cast<WCHAR>(text[i]);
  return kChars;
}

namespace {

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Exactly "{8-4-4-4-12}" hex digits and nothing after the closing brace.
bool ParseBracedGuid(LPCOLESTR s, GUID *out) {
  static const char kShape[] = "{________-____-____-____-____________}";
  uint8_t bytes[16];
  int nibble = 0;
  for (int i = 0; kShape[i]; ++i) {
    if (!s[i]) return false;
    if (kShape[i] != '_') {
      if (s[i] != static_cast<WCHAR>(kShape[i])) return false;
      continue;
    }
    int d = HexDigit(s[i]);
    if (d < 0) return false;
    if (nibble % 2 == 0)
      bytes[nibble / 2] = static_cast<uint8_t>(d << 4);
    else
      bytes[nibble / 2] |= static_cast<uint8_t>(d);
    ++nibble;
  }
  if (s[sizeof kShape - 1]) return false;
  out->Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  out->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) out->Data4[i] = bytes[8 + i];
  return true;
}

}  // namespace

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  if (!lpsz) {
    *pclsid = GUID_NULL;
    return S_OK;
  }
  if (ParseBracedGuid(lpsz, pclsid)) return S_OK;
  *pclsid = GUID_NULL;
  return CO_E_CLASSSTRING;
}

HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (!lpiid) return E_INVALIDARG;
  if (!lpsz) {
    *lpiid = GUID_NULL;
    return S_OK;
  }
  if (ParseBracedGuid(lpsz, lpiid)) return S_OK;
  return E_INVALIDARG;
}
