// Internals shared by the file functions: resolved paths, attributes, open files, text forms.
#pragma once

#include <memory>
#include <string>

#include "errhandlingapi.h"
#include "fileapi.h"
#include "host_fs.h"
#include "winplat/io.h"
#include "winplat/path.h"

namespace winplat::files {

DWORD ErrorFromErrno(int error);

// Sets the last error and returns the failure value of the calling API.
template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}
inline BOOL Fail(DWORD error) { return Fail<BOOL>(error, FALSE); }

struct ResolvedPath {
  std::string host;
  wstring full;
  bool exists = false;
  bool endsWithSeparator = false;  // the caller wrote "...\"
  host::FileStat st;
};
// ERROR_SUCCESS also for a missing file whose folder exists (exists is false then);
// ERROR_PATH_NOT_FOUND when a folder on the way is missing or is a file.
DWORD Resolve(LPCWSTR path, ResolvedPath *out, unsigned mapFlags = 0);
// As Resolve, and a missing file is ERROR_FILE_NOT_FOUND.
DWORD ResolveExisting(LPCWSTR path, ResolvedPath *out);
bool IsDriveRoot(const wstring &full);
// Host path of |full|'s folder joined with the last component as |full| spells it.
std::string HostPathAsSpelled(const ResolvedPath &path);

// Windows attributes of a file or folder, and storing them (READONLY of a file through its host
// write permission, the rest beside the file).
DWORD AttributesOf(const std::string &host, const host::FileStat &st);
DWORD StoreAttributes(const std::string &host, const host::FileStat &st, DWORD attributes);
// Drops what is kept beside a file that is being deleted.
void ForgetAttributes(const host::FileStat &st);
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

FILETIME ToFileTime(int64_t unixNs);
int64_t FromFileTime(const FILETIME &ft);
inline FILETIME CreationTime(const host::FileStat &st) { return ToFileTime(st.birthNs ? st.birthNs : st.writeNs); }

// GENERIC_* and MAXIMUM_ALLOWED expanded to FILE_* rights.
DWORD MapFileAccess(DWORD access);
inline FileIdentity IdentityOf(const host::FileStat &st) { return FileIdentity{st.device, st.inode}; }
// AcquireShare for a CreateFileW open: as on Windows, an open without read, write or delete
// access takes no part in share checks.
DWORD ShareForOpen(const host::FileStat &st, DWORD rights, DWORD share, ShareToken *token);
// ERROR_SUCCESS when an open with |access|/|share| would be granted now.
DWORD ProbeShare(const host::FileStat &st, DWORD access, DWORD share);
// True when an open or mapping without FILE_SHARE_DELETE in any process of the root holds the file.
bool HeldAgainstDeleteElsewhere(const host::FileStat &st);
// The file behind |token| is deleted when the last open recorded for it goes.
void DeleteWhenUnshared(const ShareToken &token, const std::string &host);

// A file or folder opened by CreateFileW.
class FileObject : public IoObject {
 public:
  FileObject(int fd, DWORD access, ShareToken token, bool directory, bool deleteOnClose, std::string host);
  ~FileObject() override;
  BOOL Read(void *buffer, DWORD toRead, DWORD *read, OVERLAPPED *overlapped) override;
  BOOL Write(const void *buffer, DWORD toWrite, DWORD *written, OVERLAPPED *overlapped) override;
  BOOL Flush() override;
  int HostFd() const override { return fd_; }
  DWORD access() const { return access_; }
  bool directory() const { return directory_; }
  const std::string &host() const { return host_; }

 private:
  int fd_;
  DWORD access_;
  ShareToken token_;
  bool directory_;
  bool deleteOnClose_;
  std::string host_;
};
// The file object behind |handle|, or nullptr after SetLastError(ERROR_INVALID_HANDLE).
std::shared_ptr<FileObject> LookupFile(HANDLE handle);

// Result of the GetXxxDirectory-style calls: the length copied, or the size needed with the NUL.
DWORD CopyOut(wstring_view s, LPWSTR buffer, DWORD size);
DWORD CopyOutAnsi(wstring_view s, LPSTR buffer, DWORD size);

}  // namespace winplat::files
