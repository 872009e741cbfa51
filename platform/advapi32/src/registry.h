// Private interface of the registry calls: what a key handle points at, how names and views
// resolve, and the key operations the Reg* calls are built on.
#pragma once

#include <functional>

#include "hive_store.h"
#include "winreg.h"

namespace winplat::reg {

// Where a handle points. Handles name keys by path: a handle whose key was deleted answers
// ERROR_KEY_DELETED until a key of that path exists again.
struct KeyRef {
  enum class Kind {
    Hive,     // a key of one hive
    Users,    // HKEY_USERS itself: its subkeys are the user hives
    Classes,  // HKEY_CLASSES_ROOT: path below Software\Classes of the user's and the machine's hive
  };
  Kind kind = Kind::Hive;
  HiveId hive;  // Kind::Hive
  Path path;
};

// ---- handles ----
// ERROR_INVALID_HANDLE for anything that is neither a predefined key nor an open key handle.
DWORD LookupKey(HKEY hkey, KeyRef *ref, REGSAM *access);
HKEY InsertKey(const KeyRef &ref, REGSAM access);
DWORD CloseKey(HKEY hkey);
bool IsPredefinedKey(HKEY hkey);
// The KEY_* rights |sam| asks for, generic rights and MAXIMUM_ALLOWED mapped.
REGSAM GrantedAccess(REGSAM sam);

// ---- names and views ----
// A subkey argument as key names: NULL and "" name the key itself; a leading backslash is
// ERROR_BAD_PATHNAME; a trailing or doubled backslash is passed over.
DWORD ParseSubKey(LPCWSTR subKey, Path *out);
// Names a new key may have: up to 255 characters; ERROR_INVALID_PARAMETER otherwise.
DWORD CheckNewKeyNames(const Path &path);
// Whether a call with |sam| works in the 32-bit view (KEY_WOW64_32KEY, or a 32-bit process without
// KEY_WOW64_64KEY, on a 64-bit machine). ERROR_INVALID_PARAMETER when both flags are given.
DWORD ChooseView(REGSAM sam, bool *view32);
// The key that |sub| below |parent| names in that view. ERROR_FILE_NOT_FOUND for a user without
// a hive under HKEY_USERS.
DWORD ResolveChild(const KeyRef &parent, const Path &sub, bool view32, KeyRef *child);

// ---- key operations ----
// A key's contents as one key: in the classes view the user's key over the machine's.
struct KeyView {
  const Node *first = nullptr;
  const Node *second = nullptr;
  const std::vector<wstring> *users = nullptr;  // HKEY_USERS
  FILETIME written{};

  const Value *FindValue(wstring_view name) const;
  std::vector<const Value *> Values() const;
  std::vector<const wstring *> Subkeys() const;  // in enumeration order
  size_t SubkeyCount() const;
  // Subkeys in enumeration order; nullptr past the end.
  const wstring *SubkeyAt(size_t index) const;
  size_t LongestSubkeyName() const;
};

using KeyReader = std::function<DWORD(const KeyView &view)>;
// ERROR_KEY_DELETED when the key does not exist.
DWORD ReadKey(const KeyRef &ref, const KeyReader &reader);
DWORD KeyStatus(const KeyRef &ref);  // ERROR_SUCCESS or ERROR_KEY_DELETED (or a hive error)
// Opens or creates |child| of |parent| (opened with |parentAccess|): creating needs
// KEY_CREATE_SUB_KEY; the machine hive's root holds only its built-in keys.
DWORD CreateKey(const KeyRef &parent, REGSAM parentAccess, const KeyRef &child, DWORD *disposition);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some); ERROR_FILE_NOT_FOUND
// when it does not exist.
DWORD DeleteKey(const KeyRef &ref);
// Deletes a key with everything below it, or with |keepKey| only its values and subkeys.
DWORD DeleteTree(const KeyRef &ref, bool keepKey);
DWORD SetValue(const KeyRef &ref, wstring_view name, DWORD type, std::vector<BYTE> data);
DWORD DeleteValue(const KeyRef &ref, wstring_view name);
DWORD FlushKey(const KeyRef &ref);

}  // namespace winplat::reg
