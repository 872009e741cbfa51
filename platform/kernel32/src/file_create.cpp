// CreateFileW: dispositions, access and share checks, device names; the open-file object.
#include <cerrno>

#include "file_private.h"
#include "machine_settings.h"
#include "winplat/handles.h"

namespace winplat::files {
namespace {

constexpr DWORD kDataWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr ULONG_PTR kStatusEndOfFile = 0xC0000011;

bool IsDeviceName(LPCWSTR name) {
  auto sep = [](WCHAR c) { return c == u'\\' || c == u'/'; };
  return sep(name[0]) && sep(name[1]) && name[2] == u'.' && sep(name[3]);
}

int64_t OverlappedOffset(const OVERLAPPED *ov) {
  return static_cast<int64_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
}

HANDLE OpenDevice(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  DeviceOpener opener = FindDeviceOpener(name);
  if (!opener) return Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  wstring normalised(name);
  for (WCHAR &c : normalised)
    if (c == u'/') c = u'\\';
  return opener(normalised.c_str(), access, share, disposition, flags);
}

HANDLE OpenFolder(const ResolvedPath &path, DWORD rights, DWORD share, DWORD disposition, bool deleteOnClose) {
  host::OpenMode mode;
  mode.directory = true;
  int fd = -1;
  if (int e = host::Open(path.host, mode, &fd)) return Fail<HANDLE>(ErrorFromErrno(e), INVALID_HANDLE_VALUE);
  ShareToken token;
  if (DWORD e = ShareForOpen(path.st, rights, share, &token)) {
    host::Close(fd);
    return Fail<HANDLE>(e, INVALID_HANDLE_VALUE);
  }
  auto object = std::make_shared<FileObject>(fd, rights, std::move(token), true, deleteOnClose, path.host);
  HANDLE handle = InsertHandle(std::move(object));
  SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// One attempt; ERROR_ALREADY_EXISTS / ERROR_FILE_NOT_FOUND from *raced when another opener
// created or removed the file between the look and the open.
HANDLE OpenOnce(LPCWSTR name, DWORD rights, DWORD share, DWORD disposition, DWORD flags, bool *raced) {
  *raced = false;
  const bool deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  const DWORD newAttributes = (flags & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  ResolvedPath path;
  if (DWORD e = Resolve(name, &path)) return Fail<HANDLE>(e, INVALID_HANDLE_VALUE);
  if (path.endsWithSeparator && !path.exists) return Fail<HANDLE>(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);

  const bool overwrite = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (path.exists) {
    if (disposition == CREATE_NEW) return Fail<HANDLE>(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    if (path.st.isDirectory) {
      if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || overwrite)
        return Fail<HANDLE>(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
      return OpenFolder(path, rights, share, disposition, deleteOnClose);
    }
    DWORD attributes = AttributesOf(path.host, path.st);
    if ((attributes & FILE_ATTRIBUTE_READONLY) && (overwrite || (rights & (kDataWriteRights | DELETE))))
      return Fail<HANDLE>(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    // Replacing a hidden or system file must name those attributes again.
    if (disposition == CREATE_ALWAYS &&
        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~newAttributes))
      return Fail<HANDLE>(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (disposition == TRUNCATE_EXISTING && !(rights & FILE_WRITE_DATA))
      return Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    return Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  }

  host::OpenMode mode;
  mode.write = (rights & kDataWriteRights) != 0;
  mode.read = (rights & (FILE_READ_DATA | FILE_EXECUTE)) != 0 || !mode.write;
  // Append-only handles write at the end even against writers in other processes.
  mode.append = (rights & kDataWriteRights) == FILE_APPEND_DATA;
  mode.create = !path.exists;
  mode.exclusive = true;
  mode.readOnlyFile = (newAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  const std::string &hostPath = path.host;
  int fd = -1;
  if (int e = host::Open(hostPath, mode, &fd)) {
    *raced = (mode.create && e == EEXIST) || (!mode.create && e == ENOENT);
    return Fail<HANDLE>(ErrorFromErrno(e), INVALID_HANDLE_VALUE);
  }
  host::FileStat st;
  if (int e = host::FdStat(fd, &st)) {
    host::Close(fd);
    return Fail<HANDLE>(ErrorFromErrno(e), INVALID_HANDLE_VALUE);
  }
  ShareToken token;
  if (DWORD e = ShareForOpen(st, rights, share, &token)) {
    host::Close(fd);
    if (mode.create) host::Unlink(hostPath);
    return Fail<HANDLE>(e, INVALID_HANDLE_VALUE);
  }
  if (path.exists && overwrite) {
    if (int e = host::Truncate(fd, 0)) {
      host::Close(fd);
      return Fail<HANDLE>(ErrorFromErrno(e), INVALID_HANDLE_VALUE);
    }
  }
  if (mode.create || disposition == CREATE_ALWAYS) {
    if (DWORD e = StoreAttributes(hostPath, st, newAttributes)) {
      host::Close(fd);
      return Fail<HANDLE>(e, INVALID_HANDLE_VALUE);
    }
  }
  auto object = std::make_shared<FileObject>(fd, rights, std::move(token), false, deleteOnClose, hostPath);
  HANDLE handle = InsertHandle(std::move(object));
  bool existed = path.exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace

FileObject::FileObject(int fd, DWORD access, ShareToken token, bool directory, bool deleteOnClose, std::string host)
    : IoObject(ObjectKind::File),
      fd_(fd),
      access_(access),
      token_(std::move(token)),
      directory_(directory),
      deleteOnClose_(deleteOnClose),
      host_(std::move(host)) {}

FileObject::~FileObject() {
  if (deleteOnClose_) DeleteWhenUnshared(token_, host_);
  token_.reset();
  host::Close(fd_);
}

BOOL FileObject::Read(void *buffer, DWORD toRead, DWORD *read, OVERLAPPED *overlapped) {
  if (read) *read = 0;
  if (directory_) return Fail(ERROR_INVALID_FUNCTION);
  if (!(access_ & FILE_READ_DATA)) return Fail(ERROR_ACCESS_DENIED);
  if (toRead && !buffer) return Fail(ERROR_NOACCESS);
  int64_t offset = overlapped ? OverlappedOffset(overlapped) : -1;
  size_t done = 0;
  if (int e = host::Read(fd_, buffer, toRead, offset, &done)) return Fail(ErrorFromErrno(e));
  if (read) *read = static_cast<DWORD>(done);
  if (overlapped) {
    // A synchronous handle's file pointer follows the transfer.
    host::Seek(fd_, offset + static_cast<int64_t>(done), 0, nullptr);
    overlapped->Internal = done == 0 && toRead > 0 ? kStatusEndOfFile : 0;
    overlapped->InternalHigh = done;
    if (done == 0 && toRead > 0) return Fail(ERROR_HANDLE_EOF);
  }
  return TRUE;
}

BOOL FileObject::Write(const void *buffer, DWORD toWrite, DWORD *written, OVERLAPPED *overlapped) {
  if (written) *written = 0;
  if (directory_) return Fail(ERROR_INVALID_FUNCTION);
  if (!(access_ & kDataWriteRights)) return Fail(ERROR_ACCESS_DENIED);
  if (toWrite && !buffer) return Fail(ERROR_NOACCESS);
  // Without FILE_WRITE_DATA every write goes to the end of file, whatever the file pointer or
  // OVERLAPPED offset says; the host descriptor is O_APPEND, so the kernel picks the end.
  const bool appendOnly = !(access_ & FILE_WRITE_DATA);
  int64_t offset = -1;
  if (!appendOnly && overlapped) {
    if (overlapped->Offset == 0xFFFFFFFF && overlapped->OffsetHigh == 0xFFFFFFFF) {
      if (int e = host::Seek(fd_, 0, 2, &offset)) return Fail(ErrorFromErrno(e));
    } else {
      offset = OverlappedOffset(overlapped);
    }
  }
  if (toWrite) {
    // A write that grows the file needs the free space the machine reports.
    host::FileStat st;
    if (host::FdStat(fd_, &st) == 0 && !st.isDirectory) {
      int64_t start = offset;
      if (appendOnly)
        start = static_cast<int64_t>(st.size);
      else if (start < 0 && host::Seek(fd_, 0, 1, &start) != 0)
        start = 0;
      int64_t end = start + static_cast<int64_t>(toWrite);
      if (end > static_cast<int64_t>(st.size) && !TakeDiskSpace(static_cast<uint64_t>(end) - st.size))
        return Fail(ERROR_DISK_FULL);
    }
  }
  size_t done = 0;
  // An O_APPEND write leaves the descriptor's position after the data, as Windows leaves the
  // file pointer of a synchronous handle.
  int e = host::Write(fd_, buffer, toWrite, offset, &done);
  if (offset >= 0) host::Seek(fd_, offset + static_cast<int64_t>(done), 0, nullptr);
  if (written) *written = static_cast<DWORD>(done);
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
  }
  if (e) return Fail(ErrorFromErrno(e));
  return TRUE;
}

BOOL FileObject::Flush() {
  if (!(access_ & kDataWriteRights)) return Fail(ERROR_ACCESS_DENIED);
  if (int e = host::Sync(fd_)) return Fail(ErrorFromErrno(e));
  return TRUE;
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  auto file = std::dynamic_pointer_cast<FileObject>(LookupHandle(handle));
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

}  // namespace winplat::files

using namespace winplat::files;

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (!lpFileName) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
    return Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (lpFileName[0] && lpFileName[1] && lpFileName[2] && IsDeviceName(lpFileName))
    return OpenDevice(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
  DWORD rights = MapFileAccess(dwDesiredAccess);
  if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) rights |= DELETE;
  for (int attempt = 0;; ++attempt) {
    bool raced = false;
    HANDLE h = OpenOnce(lpFileName, rights, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, &raced);
    if (h != INVALID_HANDLE_VALUE || !raced || attempt == 3) return h;
  }
}
