// LoadStringW: strings from the RT_STRING blocks of a module (16 strings per block).
#include <cstring>

#include "errhandlingapi.h"
#include "winresource.h"
#include "winuser_resource.h"

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HRSRC info = FindResourceW(hInstance, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
  if (!info) return 0;  // FindResourceW set the error
  const auto *block = static_cast<const uint8_t *>(LockResource(LoadResource(hInstance, info)));
  DWORD size = SizeofResource(hInstance, info);
  if (!block) return 0;

  // Each entry: a WORD length and that many UTF-16 units.
  size_t at = 0;
  for (UINT i = 0;; ++i) {
    uint16_t length;
    if (at + sizeof length > size) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return 0;
    }
    std::memcpy(&length, block + at, sizeof length);
    if (at + sizeof length + length * size_t{2} > size) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return 0;
    }
    if (i < (uID & 15)) {
      at += sizeof length + length * size_t{2};
      continue;
    }
    const WCHAR *text = reinterpret_cast<const WCHAR *>(block + at + sizeof length);
    if (cchBufferMax == 0) {
      std::memcpy(lpBuffer, &text, sizeof text);  // lpBuffer holds a pointer here
      return length;
    }
    int n = length < cchBufferMax - 1 ? length : cchBufferMax - 1;
    std::memcpy(lpBuffer, text, n * sizeof(WCHAR));
    lpBuffer[n] = 0;
    return n;
  }
}
