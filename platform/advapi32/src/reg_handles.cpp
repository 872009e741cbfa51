// Registry key handles: the predefined keys and the handles RegOpenKeyExW/RegCreateKeyExW return.
#include "registry.h"
#include "winplat/handles.h"

namespace winplat::reg {
namespace {

class KeyObject : public KernelObject {
 public:
  KeyObject(KeyRef r, REGSAM a) : KernelObject(ObjectKind::Other), ref(std::move(r)), access(a) {}
  const KeyRef ref;
  const REGSAM access;
};

std::shared_ptr<KeyObject> KeyObjectOf(HKEY hkey) {
  return std::dynamic_pointer_cast<KeyObject>(LookupHandle(reinterpret_cast<HANDLE>(hkey)));
}

}  // namespace

bool IsPredefinedKey(HKEY hkey) {
  return hkey == HKEY_CLASSES_ROOT || hkey == HKEY_CURRENT_USER || hkey == HKEY_LOCAL_MACHINE ||
         hkey == HKEY_USERS;
}

DWORD LookupKey(HKEY hkey, KeyRef *ref, REGSAM *access) {
  *access = KEY_ALL_ACCESS;
  if (hkey == HKEY_LOCAL_MACHINE) {
    *ref = KeyRef{KeyRef::Kind::Hive, MachineHive(), {}};
  } else if (hkey == HKEY_CURRENT_USER) {
    *ref = KeyRef{KeyRef::Kind::Hive, CurrentUserHive(), {}};
  } else if (hkey == HKEY_USERS) {
    *ref = KeyRef{KeyRef::Kind::Users, {}, {}};
  } else if (hkey == HKEY_CLASSES_ROOT) {
    *ref = KeyRef{KeyRef::Kind::Classes, {}, {}};
  } else {
    auto object = KeyObjectOf(hkey);
    if (!object) return ERROR_INVALID_HANDLE;
    *ref = object->ref;
    *access = object->access;
  }
  return ERROR_SUCCESS;
}

HKEY InsertKey(const KeyRef &ref, REGSAM access) {
  return reinterpret_cast<HKEY>(InsertHandle(std::make_shared<KeyObject>(ref, access)));
}

DWORD CloseKey(HKEY hkey) {
  if (IsPredefinedKey(hkey)) return ERROR_SUCCESS;
  if (!KeyObjectOf(hkey)) return ERROR_INVALID_HANDLE;
  RemoveHandle(reinterpret_cast<HANDLE>(hkey));
  return ERROR_SUCCESS;
}

REGSAM GrantedAccess(REGSAM sam) {
  REGSAM granted = sam & ~(KEY_WOW64_RES | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL |
                           MAXIMUM_ALLOWED);
  if (sam & (MAXIMUM_ALLOWED | GENERIC_ALL)) granted |= KEY_ALL_ACCESS;
  if (sam & GENERIC_READ) granted |= KEY_READ;
  if (sam & GENERIC_WRITE) granted |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) granted |= KEY_EXECUTE;
  return granted;
}

}  // namespace winplat::reg
