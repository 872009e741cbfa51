// File mapping objects: CreateFileMappingW/A, OpenFileMappingW/A.
#include <cerrno>
#include <map>
#include <mutex>

#include "handleapi.h"
#include "errhandlingapi.h"
#include "host_mmap.h"
#include "machine_settings.h"
#include "mapping_private.h"
#include "memoryapi.h"
#include "winplat/io.h"
#include "winplat/text.h"

namespace winplat {

Section::~Section() { host::CloseFd(fd); }

namespace {

std::mutex g_namesLock;
std::map<wstring, std::weak_ptr<Section>> *g_names;

std::map<wstring, std::weak_ptr<Section>> &Names() {
  if (!g_names) g_names = new std::map<wstring, std::weak_ptr<Section>>();
  return *g_names;
}

// "Local\x" and "x" name the same object of this session; "Global\x" another one.
wstring ObjectName(LPCWSTR name) {
  wstring n(name);
  static const wstring local = u"Local\\";
  if (n.compare(0, local.size(), local) == 0) n.erase(0, local.size());
  return n;
}

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

HANDLE InsertMapping(std::shared_ptr<Section> section, DWORD access) {
  auto object = std::make_shared<MappingHandle>();
  object->section = std::move(section);
  object->access = access;
  return InsertHandle(std::move(object));
}

// A section over an open file. Sets the error and returns nullptr on failure.
std::shared_ptr<Section> FileSection(HANDLE file, DWORD protect, uint64_t maximum) {
  auto io = LookupHandleAs<IoObject>(file, ObjectKind::File);
  int fd = io ? io->HostFd() : -1;
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bool readable = host::FdReadable(fd), writable = host::FdWritable(fd);
  if (!readable || (protect == PAGE_READWRITE && !writable)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t fileSize = 0;
  if (!host::FdSize(fd, &fileSize)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t size = maximum ? maximum : fileSize;
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (size > fileSize && protect != PAGE_READWRITE) {
    SetLastError(ERROR_ACCESS_DENIED);  // only a writable mapping can grow its file
    return nullptr;
  }
  if (protect == PAGE_READWRITE) {
    if (size > fileSize && !TakeDiskSpace(size - fileSize)) {
      SetLastError(ERROR_DISK_FULL);
      return nullptr;
    }
    if (int err = host::ReserveFileSpace(fd, size)) {
      SetLastError(ErrorFromErrno(err));
      return nullptr;
    }
  }
  auto section = std::make_shared<Section>();
  section->fd = host::DuplicateFd(fd);
  if (section->fd < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  section->size = size;
  section->protect = protect;
  // The mapping keeps the file from being deleted while it exists. It claims no access of its
  // own, so it does not conflict with the handle it was made from (which may share nothing).
  FileIdentity identity{};
  if (host::FdIdentity(fd, &identity.device, &identity.inode)) {
    if (AcquireShare(identity, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, &section->share) != ERROR_SUCCESS)
      section->share.reset();  // an open with delete access exists: Windows maps such files too
  }
  return section;
}

std::shared_ptr<Section> MemorySection(DWORD protect, uint64_t size) {
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = host::MemoryFile(size);
  if (fd < 0) {
    SetLastError(errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto section = std::make_shared<Section>();
  section->fd = fd;
  section->size = size;
  section->protect = protect;
  return section;
}

}  // namespace

std::shared_ptr<MappingHandle> LookupMapping(HANDLE handle) {
  return LookupHandleAs<MappingHandle>(handle, ObjectKind::FileMapping);
}

}  // namespace winplat

using namespace winplat;

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                 DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  const DWORD protect = flProtect & 0xFF;
  const DWORD attributes = flProtect & ~0xFFu;
  if ((protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) ||
      (attributes & ~static_cast<DWORD>(SEC_COMMIT | SEC_RESERVE | SEC_NOCACHE | SEC_FILE)))
    return Fail(ERROR_INVALID_PARAMETER);
  const uint64_t maximum = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (hFile == nullptr) return Fail(ERROR_INVALID_HANDLE);

  std::unique_lock<std::mutex> names(g_namesLock, std::defer_lock);
  wstring name;
  if (lpName) {
    if (!*lpName) return Fail(ERROR_INVALID_NAME);
    name = ObjectName(lpName);
    names.lock();
    auto &table = Names();
    for (auto it = table.begin(); it != table.end();) it = it->second.expired() ? table.erase(it) : std::next(it);
    auto found = table.find(name);
    std::shared_ptr<Section> existing = found != table.end() ? found->second.lock() : nullptr;
    if (existing) {
      names.unlock();
      HANDLE h = InsertMapping(existing, FILE_MAP_ALL_ACCESS);
      SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
  }
  auto section = hFile == INVALID_HANDLE_VALUE ? MemorySection(protect, maximum)
                                               : FileSection(hFile, protect, maximum);
  if (!section) return nullptr;
  if (lpName) Names()[name] = section;
  if (names.owns_lock()) names.unlock();
  HANDLE h = InsertMapping(std::move(section), FILE_MAP_ALL_ACCESS);
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES attributes, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName) {
  wstring name = lpName ? FromAnsi(lpName) : wstring();
  return CreateFileMappingW(hFile, attributes, flProtect, dwMaximumSizeHigh, dwMaximumSizeLow,
                            lpName ? name.c_str() : nullptr);
}

HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<Section> section;
  {
    std::lock_guard<std::mutex> lock(g_namesLock);
    auto found = Names().find(ObjectName(lpName));
    if (found != Names().end()) section = found->second.lock();
  }
  if (!section) return Fail(ERROR_FILE_NOT_FOUND);
  if ((dwDesiredAccess & FILE_MAP_WRITE) && section->protect != PAGE_READWRITE) return Fail(ERROR_ACCESS_DENIED);
  return InsertMapping(std::move(section), dwDesiredAccess);
}

HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  if (!lpName) return Fail(ERROR_INVALID_PARAMETER);
  return OpenFileMappingW(dwDesiredAccess, bInheritHandle, FromAnsi(lpName).c_str());
}
