// C runtime file calls on Windows paths: _waccess, _wfopen(_s), fopen_s, _wremove, _wrename...
#include <cerrno>

#include "file_private.h"

using namespace winplat;
using namespace winplat::files;

namespace {

int ErrnoFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS: case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    default: return EINVAL;
  }
}

// Keeps the caller's errno across a call that succeeds (host calls on the way may set it).
class KeepErrno {
 public:
  KeepErrno() : saved_(errno) {}
  ~KeepErrno() {
    if (!failed_) errno = saved_;
  }
  int Fail(int error) {
    failed_ = true;
    errno = error;
    return -1;
  }

 private:
  int saved_;
  bool failed_ = false;
};

struct StreamMode {
  std::string host;  // for fopen: "r", "w+", "ax"... always with "e" (close on exec)
  bool writes = false;
  bool mustExist = false;
  bool exclusive = false;
};

// Windows modes: r/w/a, '+', then b, t, x (with w), and the hints c, n, N, S, R, T, D.
// ",ccs=" (Unicode text streams) is not supported.
bool ParseMode(wstring_view mode, StreamMode *out) {
  if (mode.empty() || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a')) return false;
  bool plus = false;
  for (WCHAR c : mode.substr(1)) {
    switch (c) {
      case u'+': plus = true; break;
      case u'x': out->exclusive = mode[0] == u'w'; if (!out->exclusive) return false; break;
      case u'b': case u't': case u'c': case u'n': case u'N': case u'S': case u'R': case u'T': case u'D': case u' ':
        break;
      default: return false;
    }
  }
  out->host = std::string(1, static_cast<char>(mode[0])) + (plus ? "+" : "") + (out->exclusive ? "x" : "") + "e";
  out->writes = plus || mode[0] != u'r';
  out->mustExist = mode[0] == u'r';
  return true;
}

FILE *OpenStream(const WCHAR *filename, const WCHAR *mode, int *error) {
  StreamMode parsed;
  if (!filename || !mode || !ParseMode(wstring_view(mode, WideLength(mode)), &parsed)) {
    *error = EINVAL;
    return nullptr;
  }
  ResolvedPath path;
  if (DWORD e = Resolve(filename, &path)) {
    *error = ErrnoFromError(e);
    return nullptr;
  }
  if (path.exists) {
    bool readOnly = AttributesOf(path.host, path.st) & FILE_ATTRIBUTE_READONLY;
    *error = path.st.isDirectory || (parsed.writes && readOnly) ? EACCES : parsed.exclusive ? EEXIST : 0;
  } else {
    *error = parsed.mustExist ? ENOENT : 0;
  }
  if (*error) return nullptr;
  return host::OpenStream(path.host, parsed.host.c_str(), error);
}

}  // namespace

int _waccess(const WCHAR *path, int mode) {
  KeepErrno keep;
  if (mode & ~6) return keep.Fail(EINVAL);
  ResolvedPath resolved;
  if (DWORD e = ResolveExisting(path, &resolved)) return keep.Fail(ErrnoFromError(e));
  if ((mode & 2) && (AttributesOf(resolved.host, resolved.st) & FILE_ATTRIBUTE_READONLY)) return keep.Fail(EACCES);
  return 0;
}

int _access(const char *path, int mode) {
  if (!path) return KeepErrno().Fail(EINVAL);
  return _waccess(FromAnsi(path).c_str(), mode);
}

FILE *_wfopen(const WCHAR *filename, const WCHAR *mode) {
  KeepErrno keep;
  int error = 0;
  FILE *f = OpenStream(filename, mode, &error);
  if (!f) keep.Fail(error);
  return f;
}

errno_t _wfopen_s(FILE **pFile, const WCHAR *filename, const WCHAR *mode) {
  KeepErrno keep;
  if (!pFile) return keep.Fail(EINVAL), EINVAL;
  int error = 0;
  *pFile = OpenStream(filename, mode, &error);
  if (!*pFile) keep.Fail(error);
  return *pFile ? 0 : error;
}

errno_t fopen_s(FILE **pFile, const char *filename, const char *mode) {
  if (!pFile || !filename || !mode) return KeepErrno().Fail(EINVAL), EINVAL;
  return _wfopen_s(pFile, FromAnsi(filename).c_str(), FromAnsi(mode).c_str());
}

int _wremove(const WCHAR *path) {
  KeepErrno keep;
  return DeleteFileW(path) ? 0 : keep.Fail(ErrnoFromError(GetLastError()));
}

int _wunlink(const WCHAR *path) { return _wremove(path); }

int _wrename(const WCHAR *oldname, const WCHAR *newname) {
  KeepErrno keep;
  if (!oldname || !newname) return keep.Fail(EINVAL);
  if (MoveFileExW(oldname, newname, MOVEFILE_COPY_ALLOWED)) return 0;
  DWORD e = GetLastError();
  // An existing new name is EACCES for rename.
  return keep.Fail(e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? EACCES : ErrnoFromError(e));
}

int _wmkdir(const WCHAR *dirname) {
  KeepErrno keep;
  if (!dirname) return keep.Fail(EINVAL);
  return CreateDirectoryW(dirname, nullptr) ? 0 : keep.Fail(ErrnoFromError(GetLastError()));
}
