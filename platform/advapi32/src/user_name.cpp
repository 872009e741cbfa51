// GetUserNameW/A: the user the process runs as (the machine root's user unless started as another).
#include <cstring>

#include "errhandlingapi.h"
#include "sysinfoapi.h"
#include "winplat/process.h"
#include "winplat/text.h"

namespace {

template <typename Char>
BOOL CopyUserName(const std::basic_string<Char> &name, Char *buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed * sizeof(Char));
  *size = needed;
  return TRUE;
}

winplat::wstring UserName() {
  winplat::wstring name = winplat::CurrentUserName();
  if (name.size() > UNLEN) name.resize(UNLEN);
  return name;
}

}  // namespace

BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) { return CopyUserName(UserName(), lpBuffer, pcbBuffer); }

BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  return CopyUserName(winplat::ToAnsi(UserName()), lpBuffer, pcbBuffer);
}
