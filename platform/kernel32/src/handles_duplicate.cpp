// DuplicateHandle within the calling process.
#include "errhandlingapi.h"
#include "handleapi.h"
#include "sync_private.h"

using namespace winplat;

namespace {

// Only the calling process takes part: its pseudo handle stands for it.
DWORD CheckProcess(HANDLE process) {
  if (process == kCurrentProcessHandle) return ERROR_SUCCESS;
  auto object = LookupHandle(process);
  return object && object->kind() == ObjectKind::Process ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE;
}

// Generic rights of a requested access: all of the source's rights, or waiting and reading.
DWORD MapGeneric(DWORD access, DWORD sourceAccess) {
  if (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) access |= sourceAccess;
  if (access & GENERIC_EXECUTE) access |= SYNCHRONIZE;
  if (access & GENERIC_READ) access |= READ_CONTROL;
  return access & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | MAXIMUM_ALLOWED);
}

}  // namespace

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL, DWORD dwOptions) {
  DWORD error = CheckProcess(hSourceProcessHandle);
  if (!error) error = CheckProcess(hTargetProcessHandle);
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  std::shared_ptr<KernelObject> object;
  DWORD granted = 0;
  if (hSourceHandle == kCurrentThreadHandle) {
    object = CurrentThreadObject();
    granted = THREAD_ALL_ACCESS;
  } else if (hSourceHandle == kCurrentProcessHandle) {
    // A real handle to the calling process is not made here.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  } else {
    object = LookupHandle(hSourceHandle, &granted);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE) RemoveHandle(hSourceHandle);
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpTargetHandle) return TRUE;
  *lpTargetHandle = InsertHandle(object, (dwOptions & DUPLICATE_SAME_ACCESS) ? granted : MapGeneric(dwDesiredAccess, granted));
  return TRUE;
}
