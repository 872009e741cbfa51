// Setting, reading and deleting registry values. Data is kept as the exact bytes given: a REG_SZ
// written without its NUL is read back without it.
#include <cstring>

#include "registry.h"

using namespace winplat;
using namespace winplat::reg;

namespace {

constexpr size_t kMaxValueNameLength = 16383;

wstring_view ValueName(LPCWSTR name) { return name ? wstring_view(name, WideLength(name)) : wstring_view(); }

DWORD KeyWithAccess(HKEY hKey, REGSAM needed, KeyRef *ref) {
  REGSAM access;
  if (DWORD err = LookupKey(hKey, ref, &access)) return err;
  return (access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE *lpData,
                              DWORD cbData) {
  KeyRef ref;
  if (DWORD err = KeyWithAccess(hKey, KEY_SET_VALUE, &ref)) return static_cast<LSTATUS>(err);
  if (!lpData && cbData) return ERROR_NOACCESS;
  wstring_view name = ValueName(lpValueName);
  if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> data(lpData, lpData + (lpData ? cbData : 0));
  return static_cast<LSTATUS>(SetValue(ref, name, dwType, std::move(data)));
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  KeyRef ref;
  REGSAM access;
  if (DWORD err = LookupKey(hKey, &ref, &access)) return static_cast<LSTATUS>(err);
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  wstring_view name = ValueName(lpValueName);
  return static_cast<LSTATUS>(ReadKey(ref, [&](const KeyView &view) -> DWORD {
    const Value *value = view.FindValue(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    const DWORD size = static_cast<DWORD>(value->data.size());
    if (lpType) *lpType = value->type;
    if (lpData && *lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    if (lpData && size) std::memcpy(lpData, value->data.data(), size);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
  }));
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  KeyRef ref;
  if (DWORD err = KeyWithAccess(hKey, KEY_SET_VALUE, &ref)) return static_cast<LSTATUS>(err);
  return static_cast<LSTATUS>(DeleteValue(ref, ValueName(lpValueName)));
}
