// Enumerating subkeys and values, and a key's counts and sizes. Subkeys come in name order
// (ignoring case), values in the order they were first set.
#include <algorithm>
#include <cstring>

#include "registry.h"

using namespace winplat;
using namespace winplat::reg;

namespace {

DWORD KeyForQuery(HKEY hKey, REGSAM needed, KeyRef *ref) {
  REGSAM access;
  if (DWORD err = LookupKey(hKey, ref, &access)) return err;
  return (access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Copies |name| with its NUL into a buffer of *cch characters; ERROR_MORE_DATA (and *cch
// unchanged) when it does not fit.
DWORD CopyName(const wstring &name, LPWSTR buffer, LPDWORD cch) {
  if (name.size() >= *cch) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  KeyRef ref;
  if (DWORD err = KeyForQuery(hKey, 0, &ref)) return static_cast<LSTATUS>(err);
  if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
  if (DWORD err = KeyForQuery(hKey, KEY_ENUMERATE_SUB_KEYS, &ref)) return static_cast<LSTATUS>(err);
  return static_cast<LSTATUS>(ReadKey(ref, [&](const KeyView &view) -> DWORD {
    const wstring *name = view.SubkeyAt(dwIndex);
    if (!name) return ERROR_NO_MORE_ITEMS;
    if (DWORD err = CopyName(*name, lpName, lpcchName)) return err;
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;  // keys have no class here
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = view.written;
    return ERROR_SUCCESS;
  }));
}

LSTATUS WINAPI RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
  return RegEnumKeyExW(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  KeyRef ref;
  if (DWORD err = KeyForQuery(hKey, 0, &ref)) return static_cast<LSTATUS>(err);
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (DWORD err = KeyForQuery(hKey, KEY_QUERY_VALUE, &ref)) return static_cast<LSTATUS>(err);
  return static_cast<LSTATUS>(ReadKey(ref, [&](const KeyView &view) -> DWORD {
    std::vector<const Value *> values = view.Values();
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    const Value &value = *values[dwIndex];
    if (DWORD err = CopyName(value.name, lpValueName, lpcchValueName)) return err;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (lpType) *lpType = value.type;
    if (lpData && *lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (lpData && size) std::memcpy(lpData, value.data.data(), size);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
  }));
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  KeyRef ref;
  if (DWORD err = KeyForQuery(hKey, 0, &ref)) return static_cast<LSTATUS>(err);
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  if (DWORD err = KeyForQuery(hKey, KEY_QUERY_VALUE, &ref)) return static_cast<LSTATUS>(err);
  return static_cast<LSTATUS>(ReadKey(ref, [&](const KeyView &view) -> DWORD {
    std::vector<const Value *> values = view.Values();
    size_t longestName = 0, largestData = 0;
    for (const Value *v : values) {
      longestName = std::max(longestName, v->name.size());
      largestData = std::max(largestData, v->data.size());
    }
    if (lpClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(view.SubkeyCount());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(view.LongestSubkeyName());
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(longestName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(largestData);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = view.written;
    return ERROR_SUCCESS;
  }));
}
