// Platform-internal I/O objects: what ReadFile/WriteFile reach behind a handle, the openers of
// device names ("\\.\pipe\x", "\\.\USB001"), and the share-mode bookkeeping of open files.
#pragma once

#include <functional>
#include <memory>

#include "../windef.h"
#include "handles.h"

namespace winplat {

// A handle ReadFile/WriteFile/FlushFileBuffers work on (files, pipes, devices). The calls
// report failure by returning FALSE after SetLastError, as the Windows calls do.
class IoObject : public KernelObject {
 public:
  using KernelObject::KernelObject;
  virtual BOOL Read(void *buffer, DWORD toRead, DWORD *read, OVERLAPPED *overlapped) = 0;
  virtual BOOL Write(const void *buffer, DWORD toWrite, DWORD *written, OVERLAPPED *overlapped) = 0;
  virtual BOOL Flush() { return TRUE; }
  // The host descriptor behind it, or -1 (file mapping needs a file's descriptor).
  virtual int HostFd() const { return -1; }
};

// Opens a device name for CreateFileW. Returns the handle, or INVALID_HANDLE_VALUE after
// SetLastError. |name| is the whole path as given, e.g. "\\.\pipe\scan".
using DeviceOpener = std::function<HANDLE(LPCWSTR name, DWORD access, DWORD share,
                                          DWORD disposition, DWORD flags)>;
// |prefix| is matched case-insensitively at the start of the name ("\\.\pipe\").
void RegisterDeviceOpener(LPCWSTR prefix, DeviceOpener opener);
// The opener for |name|, or nullptr when no device matches.
DeviceOpener FindDeviceOpener(LPCWSTR name);

// Share modes of open host files within this process, by file identity. A ShareToken held by
// an open handle (or a file mapping) records its access and share mode until it is destroyed.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
};
using ShareToken = std::shared_ptr<void>;
// ERROR_SUCCESS and a token, or ERROR_SHARING_VIOLATION when |access|/|share| conflict with
// the opens already recorded for the file. |access| uses GENERIC_*/FILE_*/DELETE rights.
DWORD AcquireShare(const FileIdentity &file, DWORD access, DWORD share, ShareToken *token);

}  // namespace winplat
