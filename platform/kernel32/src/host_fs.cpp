// Host file-system primitives (POSIX).
#include "host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace winplat::host {

bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymlink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool MakeDirs(const std::string &path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::vector<std::string> ListDirectory(const std::string &path) {
  std::vector<std::string> names;
  DIR *d = opendir(path.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

bool ReadWholeFile(const std::string &path, std::string *out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool WriteFileAtomic(const std::string &path, const std::string &data) {
  static std::atomic<unsigned> counter{0};
  std::string tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  ok = close(fd) == 0 && ok;
  if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

FileLock::FileLock(const std::string &path) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

std::string RealPath(const std::string &path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return std::string();
  return buf;
}

std::string HomeDir() {
  if (const char *h = std::getenv("HOME"); h && *h) return h;
  if (passwd *pw = getpwuid(getuid())) return pw->pw_dir;
  return "/tmp";
}

std::string HostUserName() {
  if (passwd *pw = getpwuid(getuid())) return pw->pw_name;
  return "User";
}

namespace {

int64_t Nanoseconds(const struct statx_timestamp &t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void FillStat(const struct statx &sx, FileStat *out) {
  out->isDirectory = S_ISDIR(sx.stx_mode);
  out->isRegular = S_ISREG(sx.stx_mode);
  out->ownerWritable = (sx.stx_mode & S_IWUSR) != 0;
  out->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out->inode = sx.stx_ino;
  out->size = sx.stx_size;
  out->accessNs = Nanoseconds(sx.stx_atime);
  out->writeNs = Nanoseconds(sx.stx_mtime);
  out->birthNs = (sx.stx_mask & STATX_BTIME) ? Nanoseconds(sx.stx_btime) : 0;
}

int StatAt(int dirfd, const char *path, int flags, FileStat *out) {
  struct statx sx;
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
  FillStat(sx, out);
  return 0;
}

}  // namespace

int Stat(const std::string &path, FileStat *out) { return StatAt(AT_FDCWD, path.c_str(), 0, out); }

int FdStat(int fd, FileStat *out) { return StatAt(fd, "", AT_EMPTY_PATH, out); }

int Open(const std::string &path, const OpenMode &mode, int *fd) {
  int flags = O_CLOEXEC;
  if (mode.directory)
    flags |= O_RDONLY | O_DIRECTORY;
  else if (mode.read && mode.write)
    flags |= O_RDWR;
  else if (mode.write)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  if (mode.create) flags |= O_CREAT;
  if (mode.create && mode.exclusive) flags |= O_EXCL;
  if (mode.truncate) flags |= O_TRUNC;
  if (mode.append) flags |= O_APPEND;
  for (;;) {
    int f = open(path.c_str(), flags, mode.readOnlyFile ? 0444 : 0666);
    if (f >= 0) {
      *fd = f;
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

void Close(int fd) {
  if (fd >= 0) close(fd);
}

int Read(int fd, void *buffer, size_t size, int64_t offset, size_t *done) {
  *done = 0;
  char *p = static_cast<char *>(buffer);
  while (*done < size) {
    ssize_t n = offset < 0 ? read(fd, p + *done, size - *done)
                           : pread(fd, p + *done, size - *done, offset + static_cast<int64_t>(*done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

int Write(int fd, const void *buffer, size_t size, int64_t offset, size_t *done) {
  *done = 0;
  const char *p = static_cast<const char *>(buffer);
  while (*done < size) {
    ssize_t n = offset < 0 ? write(fd, p + *done, size - *done)
                           : pwrite(fd, p + *done, size - *done, offset + static_cast<int64_t>(*done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

int Seek(int fd, int64_t offset, int whence, int64_t *position) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (whence < 0 || whence > 2) return EINVAL;
  off_t r = lseek(fd, offset, kWhence[whence]);
  if (r < 0) return errno;
  if (position) *position = r;
  return 0;
}

int Truncate(int fd, uint64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno; }

int Sync(int fd) { return fsync(fd) == 0 || errno == EINVAL ? 0 : errno; }

int SetTimes(int fd, std::optional<int64_t> accessNs, std::optional<int64_t> writeNs) {
  struct timespec ts[2];
  const std::optional<int64_t> *values[2] = {&accessNs, &writeNs};
  for (int i = 0; i < 2; ++i) {
    if (values[i]->has_value()) {
      int64_t ns = **values[i];
      ts[i].tv_sec = ns / 1000000000;
      ts[i].tv_nsec = ns % 1000000000;
      if (ts[i].tv_nsec < 0) {
        ts[i].tv_nsec += 1000000000;
        --ts[i].tv_sec;
      }
    } else {
      ts[i].tv_sec = 0;
      ts[i].tv_nsec = UTIME_OMIT;
    }
  }
  return futimens(fd, ts) == 0 ? 0 : errno;
}

int CopyContents(int from, int to) {
  char buf[65536];
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    if (int e = Read(from, buf, sizeof buf, offset, &got)) return e;
    if (got == 0) return 0;
    size_t put = 0;
    if (int e = Write(to, buf, got, offset, &put)) return e;
    offset += static_cast<int64_t>(got);
  }
}

int CopyExecuteBits(int from, int to) {
  struct stat source, target;
  if (fstat(from, &source) != 0 || fstat(to, &target) != 0) return errno;
  const mode_t exec = S_IXUSR | S_IXGRP | S_IXOTH;
  if ((target.st_mode & exec) == (source.st_mode & exec)) return 0;
  return fchmod(to, (target.st_mode & ~exec & 07777) | (source.st_mode & exec)) == 0 ? 0 : errno;
}

int Unlink(const std::string &path) { return unlink(path.c_str()) == 0 ? 0 : errno; }
int MakeDir(const std::string &path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }
int RemoveDir(const std::string &path) { return rmdir(path.c_str()) == 0 ? 0 : errno; }
int Rename(const std::string &from, const std::string &to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SetWritable(const std::string &path, bool writable) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  mode_t mode = st.st_mode & 07777;
  mode = writable ? (mode | S_IWUSR) : (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  return chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

bool HasEntries(const std::string &path) {
  DIR *d = opendir(path.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") {
      any = true;
      break;
    }
  }
  closedir(d);
  return any;
}

int GetXattr(const std::string &path, const char *name, std::string *value) {
  char buf[256];
  ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
  if (n < 0) return errno;
  value->assign(buf, static_cast<size_t>(n));
  return 0;
}

int SetXattr(const std::string &path, const char *name, const std::string &value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

int RemoveXattr(const std::string &path, const char *name) {
  return removexattr(path.c_str(), name) == 0 ? 0 : errno;
}

int VolumeSpace(const std::string &path, uint64_t *available, uint64_t *total, uint64_t *free) {
  struct statvfs sv;
  if (statvfs(path.c_str(), &sv) != 0) return errno;
  *available = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
  *total = static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize;
  *free = static_cast<uint64_t>(sv.f_bfree) * sv.f_frsize;
  return 0;
}

int AppendToFile(const std::string &path, const std::string &data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  size_t done = 0;
  int e = Write(fd, data.data(), data.size(), -1, &done);
  close(fd);
  return e;
}

FILE *OpenStream(const std::string &path, const char *mode, int *error) {
  FILE *f = fopen(path.c_str(), mode);
  *error = f ? 0 : errno;
  return f;
}

uint32_t UniqueSeed() {
  static std::atomic<uint32_t> counter{0};
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint32_t>(ts.tv_nsec / 1000) ^ static_cast<uint32_t>(ts.tv_sec) ^
         (static_cast<uint32_t>(getpid()) * 2654435761u) ^ (counter.fetch_add(1) * 40503u);
}

}  // namespace winplat::host
