// Registration library stand-in: "Registered" (REG_DWORD 1 or 0) and the number of calls under
// HKLM\SOFTWARE\TQ4K90Btnlink record what the push-scan manager asked for.
#include "objbase.h"
#include "windows.h"

namespace {

void Record(DWORD registered) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\TQ4K90Btnlink"), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  DWORD calls = 0, size = sizeof calls;
  RegQueryValueExW(key, TEXT("Calls"), nullptr, nullptr, reinterpret_cast<BYTE *>(&calls), &size);
  ++calls;
  RegSetValueExW(key, TEXT("Registered"), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&registered), sizeof registered);
  RegSetValueExW(key, TEXT("Calls"), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&calls), sizeof calls);
  RegCloseKey(key);
}

}  // namespace

STDAPI DllRegisterServer() {
  Record(1);
  return S_OK;
}

STDAPI DllUnregisterServer() {
  Record(0);
  return S_OK;
}
