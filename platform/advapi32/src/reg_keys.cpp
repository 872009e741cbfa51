// Opening, creating, closing, deleting and flushing registry keys.
#include "registry.h"

using namespace winplat;
using namespace winplat::reg;

namespace {

constexpr DWORD kKnownCreateOptions = REG_OPTION_VOLATILE | REG_OPTION_BACKUP_RESTORE | REG_OPTION_OPEN_LINK;

// ERROR_FILE_NOT_FOUND for a missing key, ERROR_KEY_DELETED when the key it was looked for below
// is gone itself.
DWORD NotFound(const KeyRef &parent) {
  return KeyStatus(parent) == ERROR_KEY_DELETED ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
}

DWORD OpenKey(HKEY hKey, LPCWSTR subKey, REGSAM sam, PHKEY result) {
  KeyRef parent, child;
  REGSAM parentAccess;
  Path sub;
  bool view32;
  if (DWORD err = LookupKey(hKey, &parent, &parentAccess)) return err;
  if (DWORD err = ParseSubKey(subKey, &sub)) return err;
  if (DWORD err = ChooseView(sam, &view32)) return err;
  if (DWORD err = ResolveChild(parent, sub, view32, &child)) return err;
  DWORD err = KeyStatus(child);
  if (err == ERROR_KEY_DELETED) return NotFound(parent);
  if (err) return err;
  *result = InsertKey(child, GrantedAccess(sam));
  return ERROR_SUCCESS;
}

// The key a delete call names: |subKey| below |hKey|, or with an empty |subKey| the key itself.
DWORD KeyToDelete(HKEY hKey, LPCWSTR subKey, REGSAM sam, KeyRef *parent, KeyRef *target, REGSAM *access) {
  Path sub;
  bool view32;
  if (DWORD err = LookupKey(hKey, parent, access)) return err;
  if (DWORD err = ParseSubKey(subKey, &sub)) return err;
  if (DWORD err = ChooseView(sam, &view32)) return err;
  if (sub.empty() && IsPredefinedKey(hKey)) return ERROR_ACCESS_DENIED;
  return ResolveChild(*parent, sub, view32, target);
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return static_cast<LSTATUS>(OpenKey(hKey, lpSubKey, samDesired, phkResult));
}

LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) {
    // The same handle comes back.
    KeyRef ref;
    REGSAM access;
    if (DWORD err = LookupKey(hKey, &ref, &access)) return static_cast<LSTATUS>(err);
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  *phkResult = nullptr;
  return static_cast<LSTATUS>(OpenKey(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult));
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (dwOptions & ~kKnownCreateOptions) return ERROR_INVALID_PARAMETER;
  KeyRef parent, child;
  REGSAM parentAccess;
  Path sub;
  bool view32;
  if (DWORD err = LookupKey(hKey, &parent, &parentAccess)) return static_cast<LSTATUS>(err);
  if (DWORD err = ParseSubKey(lpSubKey, &sub)) return static_cast<LSTATUS>(err);
  if (DWORD err = CheckNewKeyNames(sub)) return static_cast<LSTATUS>(err);
  if (DWORD err = ChooseView(samDesired, &view32)) return static_cast<LSTATUS>(err);
  DWORD err = ResolveChild(parent, sub, view32, &child);
  if (err == ERROR_FILE_NOT_FOUND) return ERROR_ACCESS_DENIED;  // HKEY_USERS holds only the user hives
  if (err) return static_cast<LSTATUS>(err);
  DWORD disposition = 0;
  if ((err = CreateKey(parent, parentAccess, child, &disposition))) return static_cast<LSTATUS>(err);
  *phkResult = InsertKey(child, GrantedAccess(samDesired));
  if (lpdwDisposition) *lpdwDisposition = disposition;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) return RegOpenKeyW(hKey, lpSubKey, phkResult);
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                         nullptr);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) { return static_cast<LSTATUS>(CloseKey(hKey)); }

LSTATUS WINAPI RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyRef parent, target;
  REGSAM access;
  if (DWORD err = KeyToDelete(hKey, lpSubKey, samDesired, &parent, &target, &access)) return static_cast<LSTATUS>(err);
  DWORD err = DeleteKey(target);
  if (err == ERROR_FILE_NOT_FOUND) err = NotFound(parent);
  return static_cast<LSTATUS>(err);
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) { return RegDeleteKeyExW(hKey, lpSubKey, 0, 0); }

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  KeyRef parent, target;
  REGSAM access;
  if (!lpSubKey) {
    if (DWORD err = LookupKey(hKey, &parent, &access)) return static_cast<LSTATUS>(err);
    const REGSAM needed = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    if ((access & needed) != needed) return ERROR_ACCESS_DENIED;
    DWORD err = DeleteTree(parent, true);
    return static_cast<LSTATUS>(err == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : err);
  }
  if (DWORD err = KeyToDelete(hKey, lpSubKey, 0, &parent, &target, &access)) return static_cast<LSTATUS>(err);
  DWORD err = DeleteTree(target, false);
  if (err == ERROR_FILE_NOT_FOUND) err = NotFound(parent);
  return static_cast<LSTATUS>(err);
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  KeyRef ref;
  REGSAM access;
  if (DWORD err = LookupKey(hKey, &ref, &access)) return static_cast<LSTATUS>(err);
  return static_cast<LSTATUS>(FlushKey(ref));
}
