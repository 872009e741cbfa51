// Delete holds across processes: open-file-description locks on per-file lock files.
#include "host_share_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host_objects.h"

namespace winplat::host {
namespace {

std::string LockPath(const std::string &dir, uint64_t device, uint64_t inode) {
  return dir + "/" + std::to_string(device) + "-" + std::to_string(inode);
}

struct flock WholeByte(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return lock;
}

}  // namespace

int HoldAgainstDelete(const std::string &dir, uint64_t device, uint64_t inode) {
  if (!MakeObjectDirectory(dir)) return -1;
  int fd = open(LockPath(dir, device, inode).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return -1;
  fchmod(fd, 0666);  // any user of the root may hold the same file; fails harmlessly when not ours
  struct flock lock = WholeByte(F_RDLCK);
  int r;
  do {
    r = fcntl(fd, F_OFD_SETLKW, &lock);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void ReleaseDeleteHold(int fd) {
  if (fd >= 0) close(fd);
}

bool HeldAgainstDelete(const std::string &dir, uint64_t device, uint64_t inode) {
  int fd = open(LockPath(dir, device, inode).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // nobody ever held it
  struct flock probe = WholeByte(F_WRLCK);
  bool held = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace winplat::host
