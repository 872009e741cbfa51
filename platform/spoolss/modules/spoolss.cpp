// RevertToPrinterSelf and ImpersonatePrinterClient. The spooler runs in its client's process and
// identity here, so there is no identity to switch: a revert hands out a token that stands for the
// client, and the impersonation takes it back (closing it) and restores the thread's state.
#include <set>

#include "windows.h"

namespace {

thread_local std::set<HANDLE> t_tokens;  // tokens this thread was given and has not handed back

}  // namespace

extern "C" HANDLE WINAPI RevertToPrinterSelf() {
  HANDLE token = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (token) t_tokens.insert(token);
  return token;
}

extern "C" BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
  if (!t_tokens.erase(hToken)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  CloseHandle(hToken);
  return TRUE;
}
