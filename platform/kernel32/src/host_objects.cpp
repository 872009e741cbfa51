// Object files and their open-file-description locks (Linux F_OFD_* fcntl commands).
#include "host_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host_fs.h"

namespace winplat::host {
namespace {

constexpr off_t kExistenceByte = 0;
constexpr off_t kOwnershipByte = 1;
constexpr off_t kStateByte = 2;

bool SetLock(int fd, short type, off_t byte, bool wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// True when another open file description holds a lock on |byte|.
bool HeldElsewhere(int fd, off_t byte) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;  // when unsure, never take it as free
  return lock.l_type != F_UNLCK;
}

ObjectFile::Result OpenError(int error) {
  return error == EACCES || error == EPERM || error == EEXIST || error == EROFS ? ObjectFile::Result::Denied
                                                                               : ObjectFile::Result::Failed;
}

}  // namespace

ObjectDirectoryLock::ObjectDirectoryLock(const std::string &dir) {
  const std::string path = dir + "/.lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return;
  // Every user of a shared root takes this lock; it holds no data.
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0777) != 0666) fchmod(fd, 0666);
  if (!SetLock(fd, F_WRLCK, 0, true)) {
    close(fd);
    return;
  }
  fd_ = fd;
}

ObjectDirectoryLock::~ObjectDirectoryLock() {
  if (fd_ >= 0) close(fd_);  // closing drops the lock
}

bool MakeObjectDirectory(const std::string &dir) {
  if (IsDirectory(dir)) return true;
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  if (mkdir(dir.c_str(), 01777) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid == geteuid()) chmod(dir.c_str(), 01777);  // the umask took bits away
  return true;
}

ObjectFile::Result ObjectFile::Open(const std::string &path, bool create, bool writable, unsigned mode,
                                    std::unique_ptr<ObjectFile> *out) {
  const int access = writable ? O_RDWR : O_RDONLY;
  int fd = open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno != ENOENT) return OpenError(errno);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return Result::Failed;
    }
    if (HeldElsewhere(fd, kExistenceByte)) {
      if (!SetLock(fd, F_RDLCK, kExistenceByte, false)) {
        close(fd);
        return Result::Failed;
      }
      out->reset(new ObjectFile(fd, path, writable));
      return Result::Opened;
    }
    // Left behind by a process that died holding the object.
    close(fd);
    unlink(path.c_str());
  }
  if (!create) return Result::Absent;
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return OpenError(errno);
  fchmod(fd, mode);
  if (!SetLock(fd, F_RDLCK, kExistenceByte, false)) {
    close(fd);
    unlink(path.c_str());
    return Result::Failed;
  }
  out->reset(new ObjectFile(fd, path, true));
  return Result::Created;
}

ObjectFile::~ObjectFile() {
  if (fd_ >= 0) close(fd_);
}

void ObjectFile::Release() {
  if (fd_ < 0) return;
  if (!HeldElsewhere(fd_, kExistenceByte)) unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
}

bool ObjectFile::LockState(bool exclusive) {
  return fd_ >= 0 && SetLock(fd_, exclusive && writable_ ? F_WRLCK : F_RDLCK, kStateByte, true);
}

void ObjectFile::UnlockState() { SetLock(fd_, F_UNLCK, kStateByte, false); }

bool ObjectFile::ReadAt(void *record, size_t size, off_t offset) {
  ssize_t n;
  do n = pread(fd_, record, size, offset);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

bool ObjectFile::WriteAt(const void *record, size_t size, off_t offset) {
  if (!writable_) return false;
  ssize_t n;
  do n = pwrite(fd_, record, size, offset);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

bool ObjectFile::ReadState(void *record, size_t size) {
  if (!LockState(false)) return false;
  bool ok = ReadAt(record, size);
  UnlockState();
  return ok;
}

bool ObjectFile::WriteState(const void *record, size_t size) {
  if (!LockState(true)) return false;
  bool ok = WriteAt(record, size);
  UnlockState();
  return ok;
}

constexpr off_t kSecurityOffset = 1024;  // past every kind's state record

bool ObjectFile::ReadSecurity(void *data, size_t size) { return fd_ >= 0 && ReadAt(data, size, kSecurityOffset); }

bool ObjectFile::WriteSecurity(const void *data, size_t size) { return fd_ >= 0 && WriteAt(data, size, kSecurityOffset); }

bool ObjectFile::TryLockOwnership() { return fd_ >= 0 && writable_ && SetLock(fd_, F_WRLCK, kOwnershipByte, false); }

void ObjectFile::UnlockOwnership() {
  if (fd_ >= 0) SetLock(fd_, F_UNLCK, kOwnershipByte, false);
}

}  // namespace winplat::host
