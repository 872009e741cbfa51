// Helpers of the file functions: path resolution, error and time conversion, result buffers.
#include <cerrno>

#include "file_private.h"

namespace winplat::files {
namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

std::string ParentOf(const std::string &host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : host.substr(0, slash);
}

}  // namespace

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD Resolve(LPCWSTR path, ResolvedPath *out, unsigned mapFlags) {
  if (!path) return ERROR_INVALID_PARAMETER;
  MappedPath mapped;
  if (DWORD e = MapWindowsPath(path, &mapped, mapFlags)) return e;
  out->host = std::move(mapped.host);
  out->full = std::move(mapped.full);
  size_t n = WideLength(path);
  out->endsWithSeparator = n > 0 && (path[n - 1] == u'\\' || path[n - 1] == u'/');
  int err = host::Stat(out->host, &out->st);
  out->exists = err == 0;
  if (err == 0) return out->endsWithSeparator && !out->st.isDirectory ? ERROR_INVALID_NAME : ERROR_SUCCESS;
  if (err == ENOENT) {
    host::FileStat parent;
    if (host::Stat(ParentOf(out->host), &parent) == 0 && parent.isDirectory) return ERROR_SUCCESS;
    return ERROR_PATH_NOT_FOUND;
  }
  return err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err);
}

DWORD ResolveExisting(LPCWSTR path, ResolvedPath *out) {
  DWORD e = Resolve(path, out);
  if (e == ERROR_SUCCESS && !out->exists) return ERROR_FILE_NOT_FOUND;
  return e;
}

bool IsDriveRoot(const wstring &full) { return full.size() == 3 && full[1] == u':'; }

std::string HostPathAsSpelled(const ResolvedPath &path) {
  if (IsDriveRoot(path.full)) return path.host;
  size_t sep = path.full.find_last_of(u'\\');
  return ParentOf(path.host) + "/" + ToUtf8(wstring_view(path.full).substr(sep + 1));
}

FILETIME ToFileTime(int64_t unixNs) {
  int64_t t = unixNs / 100 + kUnixEpochAsFileTime;
  if (t < 0) t = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(t));
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
  return ft;
}

int64_t FromFileTime(const FILETIME &ft) {
  uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<int64_t>(t) - kUnixEpochAsFileTime) * 100;
}

DWORD CopyOut(wstring_view s, LPWSTR buffer, DWORD size) {
  if (!buffer || size <= s.size()) return static_cast<DWORD>(s.size() + 1);
  s.copy(buffer, s.size());
  buffer[s.size()] = 0;
  return static_cast<DWORD>(s.size());
}

DWORD CopyOutAnsi(wstring_view s, LPSTR buffer, DWORD size) {
  std::string a = ToAnsi(s);
  if (!buffer || size <= a.size()) return static_cast<DWORD>(a.size() + 1);
  a.copy(buffer, a.size());
  buffer[a.size()] = 0;
  return static_cast<DWORD>(a.size());
}

}  // namespace winplat::files
